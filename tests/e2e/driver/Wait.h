// Bounded waiting.  Everything the tests wait for is polled with short
// sleeps under a time-out; a time-out is a test failure, reported by the
// exception below, which GoogleTest shows with its message.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace e2e {

using Duration = std::chrono::milliseconds;

// The bound for things that take well under a second under Wine (a dialog
// appearing, a program ending); generous, since a busy machine is slower.
inline constexpr Duration kPatience{10000};

// A driver step that could not be done: a time-out or a failing Win32 call.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws a Failure; with the calling thread's last Win32 error added when
// withLastError is set.
[[noreturn]] void Fail(const std::string& what, bool withLastError = false);

// Polls done() every few milliseconds until it returns true (result true)
// or the time-out passes (result false).
bool PollUntil(const std::function<bool()>& done, Duration timeout);

}  // namespace e2e
