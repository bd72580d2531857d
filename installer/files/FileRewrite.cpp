#include "FileRewrite.h"

#include <windows.h>

#include <algorithm>

#include "CodePage.h"
#include "FileRules.h"
#include "core/Messages.h"
#include "core/PathParts.h"
#include "core/RewriteRecovery.h"

namespace {

[[noreturn]] void Fail(DWORD error, const std::string& path)
{
    CFileException::ThrowOsError(static_cast<LONG>(error), path);
}

// The text CFileException gives for the error, for messages that say more.
std::string FileErrorText(DWORD error, const std::string& path)
{
    const LONG code = static_cast<LONG>(error);
    return CFileException(CFileException::OsErrorToException(code), code, path).GetErrorMessage();
}

ULONGLONG Join(DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; }

// A handle that is closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_h(other.m_h) { other.m_h = INVALID_HANDLE_VALUE; }

    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_h; }
    // False with the system's error when the close fails.
    bool Close()
    {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || CloseHandle(h);
    }

private:
    HANDLE m_h;
};

// Each returns 0 or the system's error code, read right after the call.
DWORD WriteAll(HANDLE h, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, part, &wrote, nullptr))
            return GetLastError();
        if (wrote == 0)  // nothing written and no error: no room
            return ERROR_DISK_FULL;
        done += wrote;
    }
    return 0;
}

DWORD ReadAll(HANDLE h, std::string& bytes)
{
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr))
            return GetLastError();
        if (got == 0)
            return 0;
        bytes.append(chunk, got);
    }
}

// The whole content of an open file replaced by `bytes`.  The end is set
// only where the file is longer: on a full disk even setting the end where
// it already is may fail (Wine), and the old content must still go back.
DWORD Overwrite(HANDLE h, const std::string& bytes)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return GetLastError();
    if (DWORD error = WriteAll(h, bytes))
        return error;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size))
        return GetLastError();
    if (static_cast<ULONGLONG>(size.QuadPart) != bytes.size() && !SetEndOfFile(h))
        return GetLastError();
    if (!FlushFileBuffers(h))
        return GetLastError();
    return 0;
}

// Writes an open new file whole and closes it.
DWORD Fill(Handle& file, const std::string& bytes)
{
    if (DWORD error = WriteAll(file.get(), bytes))
        return error;
    if (!FlushFileBuffers(file.get()) || !file.Close())
        return GetLastError();
    return 0;
}

CFileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {Join(info.nFileSizeHigh, info.nFileSizeLow),
            Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

rewrite::FileFacts FactsOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const CFileStamp stamp = StampOf(info);
    return {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow), stamp.m_size,
            stamp.m_lastWrite};
}

// What is known of the file a name leads to; false when it cannot be looked
// at.  Opened for its attributes only, which no other program's sharing
// refuses.
bool FactsAt(const std::wstring& path, rewrite::FileFacts& facts)
{
    Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.Valid() || !GetFileInformationByHandle(file.get(), &info))
        return false;
    facts = FactsOf(info);
    return true;
}

// The whole content of the file a name leads to; false when it cannot be
// read.  Shared with every other program, as a look must be.
bool BytesAt(const std::wstring& path, std::string& bytes)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid() && ReadAll(file.get(), bytes) == 0;
}

// The stamp of the file a name leads to; false when there is none.
bool StampAt(const std::wstring& path, CFileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    stamp = {Join(data.nFileSizeHigh, data.nFileSizeLow),
             Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
    return true;
}

void DeleteOrList(const std::wstring& name, std::vector<std::string>& leftOver);

// A new, empty, uniquely named khb*.tmp in the folder, open for writing;
// an invalid handle, with the system's error, when no file can be created
// there.  The name is the run's own and the file is created with
// CREATE_NEW, in the same call that opens it: a name reserved first and
// opened again would let another program put a link to a file of its
// choice there in between, and the new document's bytes would go into it.
Handle CreateTemporaryFile(const std::wstring& folder, std::wstring& name, DWORD& error,
                           std::vector<std::string>&)
{
    // Two runs at once start from their process ids, so they rarely meet.
    const DWORD start = GetCurrentProcessId() * 7;
    for (DWORD attempt = 0; attempt <= 0xFFFF; ++attempt) {
        const DWORD number = (start + attempt) & 0xFFFF;
        std::wstring unique = L"khb";
        for (int shift = 12; shift >= 0; shift -= 4)
            unique += L"0123456789ABCDEF"[(number >> shift) & 0xF];
        const std::wstring candidate = folder + unique + L".tmp";
        Handle file(CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid()) {
            name = candidate;
            return file;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Handle();
    }
    return Handle();
}

// A new, empty backup file in the folder, named after the document and the
// time (RewriteRecovery.h), open for writing; an invalid handle, with the
// system's error, when none can be created there.
Handle CreateBackupFile(const std::wstring& folder, const std::wstring& documentName,
                        std::wstring& name, DWORD& error)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const rewrite::LocalTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::wstring candidate = folder + rewrite::BackupName(documentName, time, attempt);
        Handle file(CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid()) {
            name = candidate;
            return file;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Handle();
    }
    return Handle();
}

bool Exists(const std::wstring& name)
{
    CFileStamp ignored;
    return StampAt(name, ignored);
}

// Deletes a file, and tells whether it is gone.  A deletion reported done
// is looked after: Wine deletes when the file is closed, and reports
// success even where the folder then refuses to let it go (a folder in
// which files may be created but not deleted).
bool Delete(const std::wstring& name, DWORD& error)
{
    error = DeleteFileW(name.c_str()) ? 0 : GetLastError();
    return !Exists(name);
}

// Deletes a file this rewrite made.  A program that holds it for a moment
// (a virus scanner) is waited for, briefly; true when it is gone.
bool DeleteMade(const std::wstring& name)
{
    for (int attempt = 1;; ++attempt) {
        DWORD error = 0;
        if (Delete(name, error))
            return true;
        if (error != ERROR_SHARING_VIOLATION || attempt == rewrite::kTries)
            return false;
        Sleep(rewrite::kPauseMilliseconds);
    }
}

// Deletes a file this rewrite made, or lists it as left over.
void DeleteOrList(const std::wstring& name, std::vector<std::string>& leftOver)
{
    if (!name.empty() && !DeleteMade(name))
        leftOver.push_back(PathFromWide(name));
}

// In place, for a folder that takes no new file, or a document the user
// may write but not delete.  The old content is kept in the user's
// temporary folder while the new one is written.  Without that copy the
// failure is `cause`, naming `causeName`: what kept the file from being
// replaced.
void RewriteInPlace(const std::string& path, const std::wstring& widePath, const std::string& bytes,
                    const CFileStamp& expected, DWORD cause, const std::string& causeName,
                    std::vector<std::string>& leftOver)
{
    Handle file(CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (filerules::MeansNoFile(error))
            throw CFileChangedException(path);
        Fail(error, path);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        Fail(GetLastError(), path);
    if (StampOf(info) != expected)
        throw CFileChangedException(path);

    std::string original;
    if (DWORD error = ReadAll(file.get(), original))
        Fail(error, path);

    // Without a copy of the old content an in-place write is not safe: the
    // failure then is what kept the file from being replaced.
    wchar_t tempFolder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, tempFolder);
    std::wstring backup;
    DWORD ignored = 0;
    Handle copy = length > 0 && length <= MAX_PATH
                      ? CreateBackupFile(tempFolder, NameOf(widePath), backup, ignored)
                      : Handle();
    if (!copy.Valid() || Fill(copy, original) != 0) {
        copy.Close();
        DeleteOrList(backup, leftOver);
        Fail(cause, causeName);
    }

    if (const DWORD error = Overwrite(file.get(), bytes)) {
        // The old content goes back; the copy stays only if that fails too,
        // and then the message says where it is.
        const bool writtenBack = Overwrite(file.get(), original) == 0;
        const std::string kept = PathFromWide(backup);
        if (writtenBack)
            DeleteOrList(backup, leftOver);
        else
            leftOver.push_back(kept);
        const rewrite::Ending ending =
            rewrite::EndOfInPlace(writtenBack, FileErrorText(error, path), path, kept);
        if (ending.told == rewrite::Told::filesNamed)
            throw CRewriteFailure(ending.message);
        Fail(error, path);
    }
    const bool closed = file.Close();
    const DWORD closeError = closed ? 0 : GetLastError();
    DeleteOrList(backup, leftOver);
    if (!closed)
        Fail(closeError, path);
}

// The three files of a replacement, as the recovery sees them.
class ReplacementFiles : public rewrite::Files {
public:
    // `read` and `readBytes`: the document as it was read; `indexesKept`:
    // whether its volume keeps a file's index through a rename.
    ReplacementFiles(const std::wstring& document, const std::wstring& backup,
                     const std::wstring& temporary, const CFileStamp& expected,
                     const rewrite::FileFacts& read, const std::string& readBytes,
                     bool indexesKept)
        : m_document(document), m_backup(backup), m_temporary(temporary), m_expected(expected),
          m_read(read), m_readBytes(readBytes), m_indexesKept(indexesKept)
    {
    }

    bool Exists(rewrite::Name name) override { return ::Exists(Of(name)); }
    bool HoldsOriginal(rewrite::Name name) override
    {
        CFileStamp stamp;
        if (!StampAt(Of(name), stamp))
            return false;
        // The backup name starts out as an empty placeholder; the original
        // keeps its stamp when it is moved there.
        return stamp == m_expected || (name == rewrite::Name::backup && stamp.m_size != 0);
    }
    bool IsFileRead(rewrite::Name name) override
    {
        rewrite::FileFacts now;
        if (!FactsAt(Of(name), now))
            return false;
        switch (rewrite::IdentityOf(m_read, now, m_indexesKept)) {
        case rewrite::Identity::fileRead: return true;
        case rewrite::Identity::another: return false;
        case rewrite::Identity::compareBytes: break;
        }
        std::string bytes;
        return BytesAt(Of(name), bytes) && bytes == m_readBytes;
    }
    bool Move(rewrite::Name from, rewrite::Name to) override
    {
        return MoveFileExW(Of(from).c_str(), Of(to).c_str(), MOVEFILE_WRITE_THROUGH);
    }
    bool Replace(rewrite::Name from, rewrite::Name to) override
    {
        return MoveFileExW(Of(from).c_str(), Of(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    bool Delete(rewrite::Name name) override
    {
        DWORD ignored = 0;
        return ::Delete(Of(name), ignored);
    }
    void Pause() override { Sleep(rewrite::kPauseMilliseconds); }

    const std::wstring& Of(rewrite::Name name) const
    {
        switch (name) {
        case rewrite::Name::document: return m_document;
        case rewrite::Name::backup: return m_backup;
        default: return m_temporary;
        }
    }

private:
    const std::wstring& m_document;
    const std::wstring& m_backup;
    const std::wstring& m_temporary;
    CFileStamp m_expected;
    rewrite::FileFacts m_read;
    const std::string& m_readBytes;
    bool m_indexesKept;
};

// The end of a replacement: the files put in order, and the outcome told.
// `error` is ReplaceFile's, 0 when it succeeded.
void EndReplacement(const std::string& path, ReplacementFiles& files, DWORD error,
                    std::vector<std::string>& leftOver)
{
    const rewrite::Recovery recovery = error == 0 ? rewrite::Settle(files) : rewrite::Recover(files);
    for (rewrite::Name name : recovery.leftOver)
        leftOver.push_back(PathFromWide(files.Of(name)));

    const rewrite::Paths paths{path, PathFromWide(files.Of(rewrite::Name::backup)),
                               PathFromWide(files.Of(rewrite::Name::temporary))};
    const rewrite::Ending ending = rewrite::EndOfReplacement(
        error == 0, recovery, error == 0 ? std::string() : FileErrorText(error, path), paths);
    switch (ending.told) {
    case rewrite::Told::done:
        return;
    case rewrite::Told::changed:
        throw CFileChangedException(path);
    case rewrite::Told::filesNamed:
        throw CRewriteFailure(ending.message);
    case rewrite::Told::fileError:
        break;
    }
    Fail(error, path);
}

}  // namespace

void RewriteFile(const std::string& path, const std::string& bytes, const CFileStamp& expected,
                 const std::string& readBytes, std::vector<std::string>& leftOver)
{
    const std::wstring widePath = PathToWide(path);

    // While the check and the replacement run, nobody else may open the
    // file for writing; ReplaceFile itself may still open and rename it.
    // Opening it also tells, with the system's own reason, that the host
    // holds it open or that it is read-only, before anything is written.
    Handle guard(CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!guard.Valid()) {
        const DWORD error = GetLastError();
        if (filerules::MeansNoFile(error))
            throw CFileChangedException(path);
        Fail(error, path);
    }

    // A user who may write the document but not delete it (a common share
    // permission) cannot have it replaced: it is written in place, and no
    // file is made in its folder that the user could not delete again.
    {
        Handle deletable(CreateFileW(widePath.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!deletable.Valid() && GetLastError() == ERROR_ACCESS_DENIED) {
            guard.Close();
            RewriteInPlace(path, widePath, bytes, expected, ERROR_ACCESS_DENIED, path, leftOver);
            return;
        }
    }

    // A document path without any separator (SWDIR "C:") names no folder:
    // the temporary file goes to the current one.
    const std::wstring folder = FolderOf(widePath).empty() ? L".\\" : FolderOf(widePath);
    std::wstring temporary;
    DWORD folderError = 0;
    Handle newFile = CreateTemporaryFile(folder, temporary, folderError, leftOver);
    if (!newFile.Valid()) {
        guard.Close();
        RewriteInPlace(path, widePath, bytes, expected, folderError, PathFromWide(folder), leftOver);
        return;
    }
    if (const DWORD error = Fill(newFile, bytes)) {
        newFile.Close();
        DeleteOrList(temporary, leftOver);
        Fail(error, path);
    }

    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(guard.get(), &info)) {
        const DWORD error = GetLastError();
        DeleteOrList(temporary, leftOver);
        Fail(error, path);
    }
    if (StampOf(info) != expected) {
        DeleteOrList(temporary, leftOver);
        throw CFileChangedException(path);
    }
    // The file read, known by its place on the volume: ReplaceFile moves
    // whatever stands at the path when it runs, and another program may
    // have renamed its own file there since.
    const rewrite::FileFacts read = FactsOf(info);

    // With a backup name ReplaceFile leaves the original under a name known
    // here whatever step fails.  A folder that takes one new file but not a
    // second is a folder for the in-place rewrite too.
    std::wstring backup;
    DWORD backupError = 0;
    if (!CreateBackupFile(folder, NameOf(widePath), backup, backupError).Valid()) {
        DeleteOrList(temporary, leftOver);
        guard.Close();
        RewriteInPlace(path, widePath, bytes, expected, backupError, PathFromWide(folder), leftOver);
        return;
    }

    // The new file's place on the volume, to see whether ReplaceFile's
    // rename keeps it: where it does not, no index tells the file read.
    rewrite::FileFacts newBefore;
    const bool newKnown = FactsAt(temporary, newBefore);

    // The guard stays open while ReplaceFile is tried again: nobody writes
    // to the document between two tries.
    DWORD error = 0;
    rewrite::AfterReplace next = rewrite::AfterReplace::recover;
    for (int tries = 1;; ++tries) {
        if (ReplaceFileW(widePath.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
            error = 0;
            break;
        }
        error = GetLastError();
        next = rewrite::DecideAfterReplace(error, Exists(widePath), Exists(temporary), tries);
        if (next != rewrite::AfterReplace::retry)
            break;
        Sleep(rewrite::kPauseMilliseconds);
    }
    guard.Close();
    if (error != 0 && next == rewrite::AfterReplace::inPlace) {
        DeleteOrList(temporary, leftOver);
        DeleteOrList(backup, leftOver);
        RewriteInPlace(path, widePath, bytes, expected, error, path, leftOver);
        return;
    }
    rewrite::FileFacts newAfter;
    const bool indexesKept = error == 0 && newKnown && FactsAt(widePath, newAfter) &&
                             rewrite::KeepsIndex(newBefore, newAfter);
    ReplacementFiles files(widePath, backup, temporary, expected, read, readBytes, indexesKept);
    EndReplacement(path, files, error, leftOver);
}

void WriteNewFile(const std::string& path, const std::string& bytes)
{
    const std::wstring widePath = PathToWide(path);
    Handle file(CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        Fail(GetLastError(), path);
    DWORD error = WriteAll(file.get(), bytes);
    if (!error && !FlushFileBuffers(file.get()))
        error = GetLastError();
    if (!error && !file.Close())
        error = GetLastError();
    if (error) {
        file.Close();
        DeleteFileW(widePath.c_str());
        Fail(error, path);
    }
}
