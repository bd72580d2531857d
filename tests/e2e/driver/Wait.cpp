#include "Wait.h"

#include <windows.h>

namespace e2e {

void Fail(const std::string& what, bool withLastError)
{
    if (!withLastError)
        throw Failure(what);
    throw Failure(what + " (Win32 error " + std::to_string(GetLastError()) + ")");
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
