// The installer's exit codes, for the deployment tools that start it with a
// command line and read nothing but the code.  Where a meaning matches one
// of msiexec's codes, the code is msiexec's; the installer's own codes (10,
// 20) are none of msiexec's.  The table in docs/administrators.md
// ("Exit codes") says the same for administrators.  Portable: no windows.h.
#pragma once

namespace exitcode {

// Done: installed or replaced, removed, nothing to remove, the usage shown
// when asked for; for /status: the Kindharbour button or menu item is there,
// and so is the launcher it starts.
inline constexpr int kSuccess = 0;
// /status: not there (or without its launcher), and /install would complete
// it as far as can be seen without changing anything.
inline constexpr int kNotInstalled = 10;
// No host product that takes the add-on: no SWDIR, the terminal-only suite,
// none of the host's programs, or a Tallowmere older than 3.50.
inline constexpr int kNoSupportedHost = 20;
// The action failed, or the detection found a host but cannot go on (a
// missing file or setting, a document that cannot be parsed, a file in use),
// or could not look (an unreachable share, a drive that does not exist); for
// /status also: /install would fail.
inline constexpr int kFailed = 1603;          // ERROR_INSTALL_FAILURE
// Another run of the installer holds the session's run lock.
inline constexpr int kAnotherRun = 1618;      // ERROR_INSTALL_ALREADY_RUNNING
// The log file given with /log= cannot be opened for appending.
inline constexpr int kLogNotOpened = 1622;    // ERROR_INSTALL_LOG_FAILURE
// An unknown, repeated or contradictory option.
inline constexpr int kInvalidCommandLine = 1639;  // ERROR_INVALID_COMMAND_LINE

}  // namespace exitcode
