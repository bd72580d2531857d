// Files over Win32 handles.  Every failure throws CFileException naming the
// file.  CStdioFile adds the text mode: LF in memory, CR LF on disk.
#pragma once

#include <windows.h>

#include <string>

struct CFileStatus {
    BYTE m_attribute = 0;  // read-only = 0x01, hidden = 0x02, ...
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,
        shareExclusive = 0x0010,
    };
    enum Attribute : BYTE { readOnly = 0x01, hidden = 0x02 };

    CFile() = default;
    CFile(const std::string& path, UINT nOpenFlags);  // throws
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The whole rest of the file, as stored.
    std::string ReadAll();
    void Write(const std::string& bytes);
    void Flush();
    void Close();

    static void Remove(const std::string& path);  // throws
    // Whether a directory search finds the file; with its attributes.
    // A path of MAX_PATH characters or more counts as absent.
    static bool GetStatus(const std::string& path, CFileStatus& status);
    // Clears a read-only or hidden attribute (all attributes made normal) so
    // that the file can be rewritten; false only when that fails.
    static bool MakeWritable(const std::string& path);
    static bool Exists(const std::string& path)
    {
        CFileStatus status;
        return GetStatus(path, status);
    }

protected:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::string m_strFileName;
};

class CStdioFile : public CFile {
public:
    CStdioFile(const std::string& path, UINT nOpenFlags) : CFile(path, nOpenFlags) {}

    // Text mode: CR LF pairs read as LF, LF written as CR LF.
    std::string ReadText();
    void WriteText(const std::string& text);
};
