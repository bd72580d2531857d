/*
 * Walks from a host folder down to the folder of a given path, opening one handle per level and
 * checking each level through its handle. Hold drives the walk and Open supplies each handle,
 * reusing one from an earlier call where the folder text matches exactly. The handles gather
 * across calls, including those of a walk that ends in false, and close only with the object.
 */
#include "FolderHolds.h"

#include "FileException.h"
#include "HostUserFiles.h"
#include "core/AllUsersPlan.h"
#include "files/CodePage.h"

namespace {

// The path as Windows finds the object behind the handle, without the
// "\\?\" Windows puts in front of it; empty where it cannot tell.
std::wstring FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        // When the buffer is too small, n is the size needed with the terminator: a path of 300
        // characters gives 301, and the next call returns 300, which fits.
        path.resize(n + 1);
    }
    // Tested before the plain prefix, which a UNC path also matches; \\?\UNC\server\share becomes
    // \\server\share.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

}  // namespace

CFolderHolds::~CFolderHolds()
{
    for (HANDLE handle : m_handles)
        CloseHandle(handle);
}

HANDLE CFolderHolds::Open(const std::wstring& folder, bool followLink)
{
    for (size_t i = 0; i < m_folders.size(); ++i)
        if (m_folders[i] == folder)
            return m_handles[i];
    // Reading and writing inside the folder stay shared: the turn's own
    // files, and a host saving its document, work below it as before.
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return INVALID_HANDLE_VALUE;
        CFileException::ThrowOsError(static_cast<LONG>(error), PathFromWide(folder));
    }
    // Both vectors grow together, since the lookup above pairs folder and handle by index.
    m_folders.push_back(folder);
    m_handles.push_back(handle);
    return handle;
}

bool CFolderHolds::Hold(const std::string& path, bool isFolder, const std::string& swDir,
                        const std::string& dataDir)
{
    const std::wstring full = FullPath(path);
    for (const std::string* host : {&swDir, &dataDir}) {
        std::wstring base = FullPath(*host);
        if (full.empty() || base.empty() || !allusers::LiesInside(full, base))
            continue;
        while (base.size() > 3 && base.back() == L'\\')
            base.pop_back();
        // The host's folder is the administrator's, wherever it leads.
        HANDLE top = Open(base, true);
        if (top == INVALID_HANDLE_VALUE)
            return true;
        // Taken after links are resolved, so a host folder that is itself a junction still matches
        // the final paths of its subfolders.
        const std::wstring topFinal = FinalPath(top);
        const std::wstring target = isFolder ? full : full.substr(0, full.rfind(L'\\'));
        // With base C:\HOST and target C:\HOST\USERS\ANN, this opens C:\HOST\USERS, then
        // C:\HOST\USERS\ANN; a target equal to base opens nothing more.
        for (size_t slash = base.size(); slash < target.size();) {
            const size_t next = target.find(L'\\', slash + 1);
            const std::wstring folder = target.substr(0, next);
            slash = next == std::wstring::npos ? target.size() : next;
            HANDLE handle = Open(folder, false);
            if (handle == INVALID_HANDLE_VALUE)
                return true;  // nothing further down is there to follow
            BY_HANDLE_FILE_INFORMATION information;
            if (!GetFileInformationByHandle(handle, &information) ||
                !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                return false;
            const std::wstring final = FinalPath(handle);
            if (!topFinal.empty() && !final.empty() && !allusers::LiesInside(final, topFinal))
                return false;
        }
        return true;
    }
    // Also reached when Windows can't make the path absolute.
    return false;
}
