#include "InstallerFolder.h"

#include <windows.h>

#include <vector>

// Taken in UTF-16, so that a folder whose name the ANSI code page cannot
// spell still works; the buffer grows until the whole module path fits: a
// cut path would copy files from somewhere else.
std::wstring InstallerFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            const std::wstring path(buffer.data(), n);
            const size_t slash = path.rfind(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}
