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

bool CFile::RemoveUnchanged(const std::string& path, const CFileStamp& stamp)
{
    // Delete access with no sharing: while the handle is open nobody else
    // can open the file to write it, and it is deleted when the handle
    // closes.  The disposition is set only after the stamp matched, unlike
    // FILE_FLAG_DELETE_ON_CLOSE, which could not be taken back.
    CFile file;
    file.m_strFileName = path;
    file.m_hFile = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.m_hFile == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
    if (!(StampOf(file.m_hFile, path) == stamp))
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file.m_hFile, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
        const DWORD error = GetLastError();
        // Wine leaves the code unset when it refuses a read-only file.
        CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_ACCESS_DENIED, path);
    }
    file.Close();
    return true;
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
