// Files over Win32 handles.  Every failure throws CFileException naming the
// file.  CStdioFile adds the text mode: LF in memory, CR LF on disk.
#pragma once

#include <windows.h>

#include <string>

struct CFileStatus {
    BYTE m_attribute = 0;      // read-only = 0x01, hidden = 0x02, ... (the low byte)
    DWORD m_dwAttributes = 0;  // all of the file's attributes
};

// What tells one state of a file's content from another: its size and the
// time of its last write.  Taken when a file is read and compared just
// before it is rewritten, so that a save by another program in between is
// noticed instead of overwritten.
struct CFileStamp {
    ULONGLONG m_size = 0;
    ULONGLONG m_lastWrite = 0;  // FILETIME as one number
    bool operator==(const CFileStamp&) const = default;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,     // a new, empty file, replacing one that exists
        modeCreateNew = 0x4000,  // a new file only: fails (ERROR_FILE_EXISTS) if one exists
        shareExclusive = 0x0010,
        shareDenyNone = 0x0040,  // others may read, write, rename and delete meanwhile
    };
    enum Attribute : BYTE { readOnly = 0x01, hidden = 0x02 };

    CFile() = default;
    CFile(const std::string& path, UINT nOpenFlags);  // throws
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The whole rest of the file, as stored.
    std::string ReadAll();
    // Writes all bytes; a write the system reports as done with no byte
    // written throws (diskFull) instead of being tried again for ever.
    void Write(const std::string& bytes);
    void Flush();
    void Close();
    // The open file's size and last-write time; throws.
    CFileStamp GetStamp() const;

    static void Remove(const std::string& path);  // throws
    // Whether the file (or folder) is there, with its attributes.  Only the
    // system's "file not found" and "path not found" count as absence, and
    // so does a path of MAX_PATH characters or more; any other failure of
    // the look throws CFileException with the system's code.  Needs no
    // right to list the folder.
    static bool GetStatus(const std::string& path, CFileStatus& status);
    static bool Exists(const std::string& path)
    {
        CFileStatus status;
        return GetStatus(path, status);
    }
    // The stamp of the file at `path`; throws CFileException (fileNotFound
    // when it is not there).
    static CFileStamp GetStamp(const std::string& path);
    // Takes the read-only and hidden attributes away so that the file can be
    // rewritten or deleted, leaving its other attributes (system, archive,
    // not content-indexed...) as they were.  True when there was nothing to
    // take away, also when the file is not there; false only when the change
    // fails.  A look that fails for another reason than absence throws, as
    // in GetStatus.
    static bool MakeWritable(const std::string& path);

protected:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::string m_strFileName;
};

// A file taken to be deleted.  Its one handle shares nothing: while it is
// held, no other program can open the file to read, write or delete it, so
// what GetStamp tells stays true until Delete, and whatever is done in
// between (such as hiding what the file showed) happens on that very file.
// Let go without Delete, the file stays as it was.
class CFileToDelete : public CFile {
public:
    explicit CFileToDelete(const std::string& path);  // throws
    // Deletes the file and lets it go.  Throws CFileException, the file left
    // in place, when the system refuses, and also when the file is still
    // there once the handle is closed.
    void Delete();
};

class CStdioFile : public CFile {
public:
    CStdioFile(const std::string& path, UINT nOpenFlags) : CFile(path, nOpenFlags) {}

    // Text mode: CR LF pairs read as LF, LF written as CR LF.
    std::string ReadText();
    void WriteText(const std::string& text);
};
