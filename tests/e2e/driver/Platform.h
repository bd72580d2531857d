// What the tests run on.  The same test programs run under Wine and on
// Windows; where the two differ (tests/e2e/README.md lists how), a test
// asks here at run time, never at build time.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// True under Wine, whose ntdll exports wine_get_version; Windows' does not.
bool RunningUnderWine();

// The system's version as it really is: GetVersionEx reports Windows 8 to a
// program without a compatibility manifest, RtlGetVersion does not.
struct SystemVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
};
SystemVersion WindowsVersion();
// "Windows 10.0.19045", as a reason names the system it was given on.
std::string WindowsVersionText();

// Why the cases with a path on \\nohost\share are skipped on Windows: under
// Wine the server that does not exist answers at once with a known code.
inline constexpr char kUnreachableShareOnWindows[] =
    "Windows looks for the server nohost on the network first (DNS, LLMNR, NetBIOS), which takes "
    "seconds, and the error code depends on the network providers: the note is not known";

}  // namespace e2e

// Skips the running test, saying why, on real Windows only: under Wine the
// test goes on.  The reason shows in the test's output and in its XML
// report (GoogleTest's skip message).  For a test body, as GTEST_SKIP.
#define E2E_SKIP_ON_WINDOWS(reason)     \
    if (::e2e::RunningUnderWine()) {    \
    } else                              \
        GTEST_SKIP() << (reason)

// Skips the running test, saying why, under Wine only.
#define E2E_SKIP_UNDER_WINE(reason)     \
    if (!::e2e::RunningUnderWine()) {   \
    } else                              \
        GTEST_SKIP() << (reason)
