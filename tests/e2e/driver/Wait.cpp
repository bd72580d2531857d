/*
 * Throws failures, scales time-outs by an environment variable and polls conditions against a
 * deadline.
 */
#include "Wait.h"

#include <windows.h>

namespace e2e {

void Fail(const std::string& what, bool withLastError)
{
    if (!withLastError)
        throw Failure(what);
    throw Failure(what + " (Win32 error " + std::to_string(GetLastError()) + ")");
}

Duration Patience(Duration usual)
{
    // An unset variable gives length 0 and one too long gives the size it needs, so both end at
    // the usual bound, as "0" and "11" do.
    char text[8] = {};
    const DWORD length = GetEnvironmentVariableA("KH_E2E_PATIENCE", text, sizeof text);
    if (length == 1 && text[0] >= '1' && text[0] <= '9')
        return usual * (text[0] - '0');
    if (length == 2 && text[0] == '1' && text[1] == '0')
        return usual * 10;
    return usual;
}

bool PollUntil(const std::function<bool()>& done, Duration timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Sleep(10);
    }
}

}  // namespace e2e
