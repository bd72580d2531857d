#include "FileRewrite.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "CodePage.h"
#include "FileRules.h"

namespace {

[[noreturn]] void Fail(DWORD error, const std::string& path)
{
    CFileException::ThrowOsError(static_cast<LONG>(error), path);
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

// The stamp of the file a name leads to, or nothing when there is none.
std::optional<CFileStamp> StampAt(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return CFileStamp{Join(data.nFileSizeHigh, data.nFileSizeLow),
                      Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

// Up to and including the last backslash (or slash).  Searched in the wide
// path, where no trail byte of a double-byte character can pass for one.
std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".\\") : path.substr(0, slash + 1);
}

// A new, empty, uniquely named khb*.tmp in the folder, open for writing;
// an invalid handle, with the system's error, when no file can be created
// there.  GetTempFileName reserves the name by creating the file, but
// Wine's reports a name even where it could create none: opened with
// OPEN_ALWAYS, the file is created here if need be, and a failure gives the
// folder's real cause.
Handle CreateTemporaryFile(const std::wstring& folder, std::wstring& name, DWORD& error)
{
    wchar_t buffer[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"khb", 0, buffer)) {
        error = GetLastError();
        return Handle();
    }
    Handle file(CreateFileW(buffer, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.Valid()) {
        error = GetLastError();
        DeleteFileW(buffer);
        return file;
    }
    name = buffer;
    return file;
}

// In place, for a folder that takes no new file.  The old content is kept
// in the user's temporary folder while the new one is written.
void RewriteInPlace(const std::string& path, const std::wstring& widePath, const std::string& bytes,
                    const CFileStamp& expected, DWORD folderError)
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
    // failure then is the folder's.
    wchar_t tempFolder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, tempFolder);
    std::wstring backup;
    DWORD ignored = 0;
    Handle copy = length > 0 && length <= MAX_PATH ? CreateTemporaryFile(tempFolder, backup, ignored)
                                                   : Handle();
    if (!copy.Valid() || Fill(copy, original) != 0) {
        copy.Close();
        if (!backup.empty())
            DeleteFileW(backup.c_str());
        Fail(folderError, PathFromWide(FolderOf(widePath)));
    }

    if (const DWORD error = Overwrite(file.get(), bytes)) {
        // The old content goes back; the copy stays only if that fails too.
        if (Overwrite(file.get(), original) == 0)
            DeleteFileW(backup.c_str());
        Fail(error, path);
    }
    const bool closed = file.Close();
    const DWORD closeError = closed ? 0 : GetLastError();
    DeleteFileW(backup.c_str());
    if (!closed)
        Fail(closeError, path);
}

// After ReplaceFile stopped half-way (with a backup name given): the
// original, if it was moved to the backup name, goes back under its own
// name; the new file goes, and so does the backup unless it holds the
// original that could not be put back.
void PutOriginalBack(const std::wstring& path, const std::wstring& temporary,
                     const std::wstring& backup, const CFileStamp& expected)
{
    DeleteFileW(temporary.c_str());
    if (!StampAt(path)) {
        const std::optional<CFileStamp> moved = StampAt(backup);
        // The backup name starts out as an empty placeholder.
        if (moved && (*moved == expected || moved->m_size != 0) &&
            !MoveFileExW(backup.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
            return;
    }
    DeleteFileW(backup.c_str());
}

bool IsHalfWay(DWORD error)
{
    return error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

}  // namespace

void RewriteFile(const std::string& path, const std::string& bytes, const CFileStamp& expected)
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

    const std::wstring folder = FolderOf(widePath);
    std::wstring temporary;
    DWORD folderError = 0;
    Handle newFile = CreateTemporaryFile(folder, temporary, folderError);
    if (!newFile.Valid()) {
        guard.Close();
        RewriteInPlace(path, widePath, bytes, expected, folderError);
        return;
    }
    if (const DWORD error = Fill(newFile, bytes)) {
        newFile.Close();
        DeleteFileW(temporary.c_str());
        Fail(error, path);
    }

    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(guard.get(), &info)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        Fail(error, path);
    }
    if (StampOf(info) != expected) {
        DeleteFileW(temporary.c_str());
        throw CFileChangedException(path);
    }

    // With a backup name ReplaceFile leaves the original under a name known
    // here whatever step fails.  A folder that takes one new file but not a
    // second is a folder for the in-place rewrite too.
    std::wstring backup;
    DWORD backupError = 0;
    if (!CreateTemporaryFile(folder, backup, backupError).Valid()) {
        DeleteFileW(temporary.c_str());
        guard.Close();
        RewriteInPlace(path, widePath, bytes, expected, backupError);
        return;
    }
    const BOOL replaced =
        ReplaceFileW(widePath.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr);
    const DWORD error = replaced ? 0 : GetLastError();
    guard.Close();
    if (replaced) {
        DeleteFileW(backup.c_str());
        return;
    }

    if (IsHalfWay(error)) {
        PutOriginalBack(widePath, temporary, backup, expected);
        Fail(error, path);
    }
    DeleteFileW(backup.c_str());
    // Gone since the check: the new file takes the free name, and never
    // the place of a file that appeared meanwhile.
    if (filerules::MeansNoFile(error) && !StampAt(widePath)) {
        if (MoveFileExW(temporary.c_str(), widePath.c_str(), MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD moveError = GetLastError();
        DeleteFileW(temporary.c_str());
        Fail(moveError, path);
    }
    DeleteFileW(temporary.c_str());
    Fail(error, path);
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
