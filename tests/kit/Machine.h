// The machine the runner finds itself on: whether it may be changed, what
// Windows (or Wine) it is, and whether the host suite is set up on it.
#pragma once

#include <string>
#include <vector>

namespace kit {

// Why this machine may be changed, one line per reason found: inside
// Windows Sandbox (its user WDAGUtilityAccount), on a CI runner (a
// variable only its service sets: GITHUB_ACTIONS=true, TF_BUILD=True,
// GITLAB_CI=true, APPVEYOR=True, CIRCLECI=true, BUILDKITE=true), or
// /change-this-machine.
// Empty: no reason, and the runner refuses.
std::vector<std::wstring> ConsentReasons(bool changeThisMachine);

// Wine's version when the runner runs under Wine (ntdll's wine_get_version,
// looked up at run time); empty on Windows.
std::wstring WineVersion();

// Whether the runner's token is elevated (UAC's TokenElevation).
bool IsElevated();

// Whether a process in a job can be put in another job: Windows 8 and
// later.  Windows 7 refuses, and the test programs put the programs they
// start in jobs of their own.
bool NestedJobsWork();

// WIN.INI's [Tallowmere] section, as GetProfileSection gives it (entries
// ending in NUL, the list in another NUL); empty when there is none.
std::wstring TallowmereSection();

}  // namespace kit
