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

// How many times the usual bounds to wait: KH_E2E_PATIENCE, a whole number
// from 1 to 10, where the machine runs the programs emulated and beside
// other work (scripts/test.sh sets it for its lanes); 1 elsewhere.  A bound
// only ends a wait that would otherwise hang: no case passes or fails by it.
Duration Patience(Duration usual);

// The bound for things that take well under a second under Wine (a dialog
// appearing, a program ending); generous, since a busy machine is slower.
inline const Duration kPatience = Patience(Duration{10000});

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

// The tries of a case that needs a thread of the test to come in at the
// right moment of the program under test, which a busy machine can miss:
// a try that missed it is made afresh, and the last is judged whatever
// happened.  A program that does the wrong thing fails every try.
//
//   for (Tries tries; tries.Next();) {
//       ...
//       if (!cameInTime && !tries.Last())
//           continue;
//       ...assertions...
//       return;
//   }
class Tries {
public:
    explicit Tries(int count = 5) : m_count(count) {}
    // Begins the next try; false when none is left.
    bool Next() { return ++m_number <= m_count; }
    bool Last() const { return m_number >= m_count; }
    int Number() const { return m_number; }

private:
    int m_count;
    int m_number = 0;
};

}  // namespace e2e
