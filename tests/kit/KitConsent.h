// Whether the kit may change the machine it finds itself on, and why not.
// Only what tells a machine meant to be changed counts: Windows Sandbox,
// a runner its service names as one of its own hosted (thrown-away)
// machines, or the person's /change-this-machine.  A service that sets the
// same variables on self-hosted runners (often someone's workstation, or a
// tool that runs a workflow locally) gives no consent by them.
// Portable: no windows.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {

struct Consent {
    std::vector<std::wstring> reasons;  // one line per source of consent; empty: refused
    std::vector<std::wstring> notTaken;  // CI variables seen and why they are no consent
};

// `variable` gives an environment variable's value, empty when unset.
Consent DecideConsent(bool sandboxUser, bool changeThisMachine,
                      const std::function<std::wstring(const wchar_t*)>& variable);

}  // namespace kit
