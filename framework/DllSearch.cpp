/*
 * Narrows the process-wide DLL search, preferring the newer system call and falling back to the
 * older one.
 */
#include "DllSearch.h"

#include <windows.h>

bool RestrictDllSearch()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    // kernel32 is always loaded: the lookup loads nothing.
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    const auto setDefault = kernel32 ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                           reinterpret_cast<void*>(
                                               GetProcAddress(kernel32, "SetDefaultDllDirectories")))
                                     : nullptr;
    // A missing function and a refused call both fall through to the older call, and the result
    // does not tell them apart.
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    SetDllDirectoryA("");
    return false;
}
