#include "File.h"

#include "FileException.h"
#include "FileRules.h"
#include "TextMode.h"

#include <algorithm>

CFile::CFile(const std::string& path, UINT nOpenFlags) : m_strFileName(path)
{
    const bool write = (nOpenFlags & modeWrite) != 0;
    const DWORD access = write ? GENERIC_WRITE : GENERIC_READ;
    const DWORD share = (nOpenFlags & shareExclusive)  ? 0
                        : (nOpenFlags & shareDenyNone) ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                                       : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD disposition = (nOpenFlags & modeCreateNew) ? CREATE_NEW
                              : (nOpenFlags & modeCreate)  ? CREATE_ALWAYS
                                                           : OPEN_EXISTING;
    m_hFile = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
}

CFile::~CFile()
{
    // Errors of a close during unwinding have nowhere to go.
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

std::string CFile::ReadAll()
{
    std::string bytes;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(m_hFile, chunk, sizeof chunk, &got, nullptr))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
        if (got == 0)
            return bytes;
        bytes.append(chunk, got);
    }
}

void CFile::Write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(m_hFile, bytes.data() + done, part, &wrote, nullptr))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
        // Nothing written and no error: a device that takes no more.
        if (wrote == 0)
            CFileException::ThrowOsError(ERROR_DISK_FULL, m_strFileName);
        done += wrote;
    }
}

void CFile::Flush()
{
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    HANDLE handle = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Remove(const std::string& path)
{
    if (!DeleteFileA(path.c_str()))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
}

namespace {

ULONGLONG Join(DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; }

// GetFileAttributesEx needs no handle, so neither the right to open the file
// nor, unlike a directory search, the right to list its folder.  False when
// the system says there is no file.
bool LookAt(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return true;
    const DWORD error = GetLastError();
    if (filerules::MeansNoFile(error))
        return false;
    CFileException::ThrowOsError(static_cast<LONG>(error), path);
}

}  // namespace

bool CFile::GetStatus(const std::string& path, CFileStatus& status)
{
    // Counted in characters, as the -A functions count: in a double-byte
    // code page a path of MAX_PATH bytes may be half as long, and is there.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    if (length >= MAX_PATH)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!LookAt(path, data))
        return false;
    status.m_dwAttributes = data.dwFileAttributes;
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
    return true;
}

CFileStamp CFile::GetStamp(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!LookAt(path, data))
        CFileException::ThrowOsError(ERROR_FILE_NOT_FOUND, path);
    return {Join(data.nFileSizeHigh, data.nFileSizeLow),
            Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

namespace {

CFileStamp StampOf(HANDLE file, const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
    return {Join(info.nFileSizeHigh, info.nFileSizeLow),
            Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace

CFileStamp CFile::GetStamp() const { return StampOf(m_hFile, m_strFileName); }

CFileToDelete::CFileToDelete(const std::string& path)
{
    // Delete access, not delete-on-close: the deletion is decided only in
    // Delete, and a file let go before that stays.
    m_strFileName = path;
    m_hFile = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
}

namespace {

// Which file a handle is on, whatever its name: its volume and file index.
struct FileIdentity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool IdentityOf(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
    return true;
}

// Whether the file at `path` is still the one of `identity`.  A file that
// cannot be opened to look at counts as gone.
bool StillThere(const std::string& path, const FileIdentity& identity)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FileIdentity found;
    const bool same = IdentityOf(file, found) && found == identity;
    CloseHandle(file);
    return same;
}

}  // namespace

void CFileToDelete::Delete()
{
    FileIdentity identity;
    if (!IdentityOf(m_hFile, identity))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(m_hFile, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
        const DWORD error = GetLastError();
        // Wine leaves the code unset when it refuses a read-only file.
        CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_ACCESS_DENIED,
                                     m_strFileName);
    }
    Close();
    // Windows deletes the file as the last handle closes, and no other could
    // be open.  Wine, and some network servers, carry the deletion out only
    // then and say nothing when it fails (a folder where nothing may be
    // deleted): the file is still there, as it was.
    if (StillThere(m_strFileName, identity))
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, m_strFileName);
}

bool CFile::MakeWritable(const std::string& path)
{
    CFileStatus status;
    if (!GetStatus(path, status) || !filerules::IsReadOnlyOrHidden(status.m_dwAttributes))
        return true;
    return SetFileAttributesA(path.c_str(), filerules::WritableAttributes(status.m_dwAttributes)) != FALSE;
}

std::string CStdioFile::ReadText() { return TextFromDisk(ReadAll()); }

void CStdioFile::WriteText(const std::string& text) { Write(TextToDisk(text)); }
