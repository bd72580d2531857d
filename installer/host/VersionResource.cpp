#include "VersionResource.h"

#include <windows.h>

namespace {

using GetSizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetInfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// The version library is not one that Windows always takes from the system
// folder, and the installer runs from download folders: load it by its
// full system path, never by name.
// GetProcAddress gives a generic function pointer; going through void(*)()
// says the type change is meant.
template <typename Fn>
Fn Function(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct VersionLibrary {
    GetSizeFn getSize = nullptr;
    GetInfoFn getInfo = nullptr;
    QueryFn query = nullptr;

    VersionLibrary()
    {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 13);
        if (n == 0 || n >= MAX_PATH - 13)
            return;
        lstrcatA(path, "\\version.dll");
        HMODULE module = LoadLibraryA(path);
        if (!module)
            return;
        getSize = Function<GetSizeFn>(module, "GetFileVersionInfoSizeA");
        getInfo = Function<GetInfoFn>(module, "GetFileVersionInfoA");
        query = Function<QueryFn>(module, "VerQueryValueA");
    }

    bool Loaded() const { return getSize && getInfo && query; }
};

const VersionLibrary& Library()
{
    static const VersionLibrary library;
    return library;
}

}  // namespace

bool VersionResource::Load(const std::string& programPath)
{
    const VersionLibrary& lib = Library();
    if (!lib.Loaded())
        return false;
    DWORD handle = 0;
    const DWORD size = lib.getSize(programPath.c_str(), &handle);
    if (size == 0)
        return false;
    m_block.assign(size, 0);
    return lib.getInfo(programPath.c_str(), 0, size, m_block.data()) != FALSE;
}

std::optional<std::string> VersionResource::Query(const char* name) const
{
    const VersionLibrary& lib = Library();
    if (m_block.empty() || !lib.Loaded())
        return std::nullopt;
    const std::string subBlock = std::string("\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!lib.query(m_block.data(), subBlock.c_str(), &value, &length) || !value)
        return std::nullopt;
    return std::string(static_cast<const char*>(value));
}
