#include "File.h"

#include "FileException.h"
#include "TextMode.h"

#include <algorithm>

CFile::CFile(const std::string& path, UINT nOpenFlags) : m_strFileName(path)
{
    const bool write = (nOpenFlags & modeWrite) != 0;
    const DWORD access = write ? GENERIC_WRITE : GENERIC_READ;
    const DWORD share = (nOpenFlags & shareExclusive) ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD disposition = (nOpenFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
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

bool CFile::GetStatus(const std::string& path, CFileStatus& status)
{
    if (path.size() >= MAX_PATH)
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    status.m_attribute = static_cast<BYTE>(found.dwFileAttributes);
    return true;
}

bool CFile::MakeWritable(const std::string& path)
{
    CFileStatus status;
    if (!GetStatus(path, status) || (status.m_attribute & (readOnly | hidden)) == 0)
        return true;
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != FALSE;
}

std::string CStdioFile::ReadText() { return TextFromDisk(ReadAll()); }

void CStdioFile::WriteText(const std::string& text) { Write(TextToDisk(text)); }
