#include "FileRewrite.h"

#include <windows.h>

#include "File.h"
#include "FileException.h"

namespace {

[[noreturn]] void Fail(DWORD error, const std::string& path)
{
    CFileException::ThrowOsError(static_cast<LONG>(error), path);
}

// The file must be writable and not held open by the host: opening it for
// writing without sharing tells both, with the system's own reason, before
// anything is written.
void CheckWritable(const std::string& path)
{
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            Fail(error, path);
        return;
    }
    CloseHandle(handle);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

void RewriteFile(const std::string& path, const std::string& bytes)
{
    CheckWritable(path);

    char temporary[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(path).c_str(), "khb", 0, temporary))
        Fail(GetLastError(), path);

    try {
        CFile file(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        file.Write(bytes);
        file.Flush();
        file.Close();
    } catch (const CFileException& e) {
        DeleteFileA(temporary);
        throw CFileException(e.m_cause, e.m_lOsError, path);
    }

    if (!MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileA(temporary);
        Fail(error, path);
    }
}
