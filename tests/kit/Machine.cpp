#include "Machine.h"

#include <windows.h>

namespace kit {

namespace {

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[256];
    const DWORD length = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    return length > 0 && length < ARRAYSIZE(value) ? std::wstring(value, length) : L"";
}

bool SameText(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

}  // namespace

std::vector<std::wstring> ConsentReasons(bool changeThisMachine)
{
    std::vector<std::wstring> reasons;
    wchar_t user[257];
    DWORD size = ARRAYSIZE(user);
    if (GetUserNameW(user, &size) && SameText(user, L"WDAGUtilityAccount"))
        reasons.push_back(L"inside Windows Sandbox (user WDAGUtilityAccount)");
    struct CiVariable {
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* service;
    };
    // Only variables that a CI service sets itself.  CI=true is not one of
    // them: many developers set it on their own machines for their tools.
    for (const CiVariable& ci : {CiVariable{L"GITHUB_ACTIONS", L"true", L"GitHub Actions"},
                                 CiVariable{L"TF_BUILD", L"True", L"Azure Pipelines"},
                                 CiVariable{L"GITLAB_CI", L"true", L"GitLab CI/CD"},
                                 CiVariable{L"APPVEYOR", L"True", L"AppVeyor"},
                                 CiVariable{L"CIRCLECI", L"true", L"CircleCI"},
                                 CiVariable{L"BUILDKITE", L"true", L"Buildkite"}}) {
        if (SameText(Environment(ci.name), ci.value))
            reasons.push_back(std::wstring(L"on a CI runner of ") + ci.service + L" (" + ci.name + L"=" + ci.value +
                              L")");
    }
    if (changeThisMachine)
        reasons.push_back(L"with /change-this-machine");
    return reasons;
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
    std::wstring section(32768, L'\0');
    const DWORD length = GetProfileSectionW(L"Tallowmere", section.data(), static_cast<DWORD>(section.size()));
    // The length leaves out the list's final NUL; keep it.
    section.resize(length ? length + 1 : 0);
    return section;
}

}  // namespace kit
