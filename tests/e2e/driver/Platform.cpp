#include "Platform.h"

namespace e2e {

bool RunningUnderWine()
{
    static const bool underWine = [] {
        const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return underWine;
}

SystemVersion WindowsVersion()
{
    // RtlGetVersion is in every ntdll since Windows 2000 but in no import
    // library of the SDK's user-mode headers: looked up by name.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtlGetVersion || rtlGetVersion(&info) != 0)
        return {0, 0, 0};
    return {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

std::string WindowsVersionText()
{
    const SystemVersion version = WindowsVersion();
    return "Windows " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.build);
}

}  // namespace e2e
