// The machine the runner finds itself on: whether it may be changed, what
// Windows (or Wine) it is, and whether the host suite is set up on it.
#pragma once

#include <string>
#include <vector>

#include "KitConsent.h"

namespace kit {

// Why this machine may be changed (KitConsent.h), from this process's
// user and environment.
Consent ConsentHere(bool changeThisMachine);

// A variable of the runner's environment; empty when unset.
std::wstring Environment(const wchar_t* name);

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
// ending in NUL, the list in another NUL), whatever its length; empty when
// there is none or it has no entries.
std::wstring TallowmereSection();

}  // namespace kit
