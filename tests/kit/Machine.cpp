#include "Machine.h"

#include <windows.h>

namespace kit {

namespace {

bool SameText(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

}  // namespace

std::wstring Environment(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return L"";
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

Consent ConsentHere(bool changeThisMachine)
{
    wchar_t user[257];
    DWORD size = ARRAYSIZE(user);
    const bool sandbox = GetUserNameW(user, &size) && SameText(user, L"WDAGUtilityAccount");
    return DecideConsent(sandbox, changeThisMachine, Environment);
}

std::wstring WineVersion()
{
    using GetVersion = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto version =
        ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
              : nullptr;
    if (!version)
        return L"";
    const std::string text = version();
    return std::wstring(text.begin(), text.end());
}

bool IsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

bool NestedJobsWork()
{
    // Without a manifest, Windows 8.1 and later report 6.2: still "6.2 or
    // later", which is all this asks.
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 2;
    DWORDLONG condition = 0;
    condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, condition) != FALSE;
}

std::wstring TallowmereSection()
{
    // A buffer too small gives its size less two, the list cut short:
    // read again into a larger one until the section fits with room over.
    for (DWORD size = 32768;; size *= 2) {
        std::wstring section(size, L'\0');
        const DWORD length = GetProfileSectionW(L"Tallowmere", section.data(), size);
        if (length + 2 >= size && size < (1u << 26))
            continue;
        // The length leaves out the list's final NUL; keep it.
        section.resize(length ? length + 1 : 0);
        return section;
    }
}

}  // namespace kit
