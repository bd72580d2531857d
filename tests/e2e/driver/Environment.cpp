#include "Environment.h"

#include <windows.h>

#include "Wait.h"

namespace e2e {

void EnvironmentChanges::Set(const std::string& name, const std::string& value)
{
    char saved[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(name.c_str(), saved, sizeof saved);
    m_saved.emplace_back(name, n && n < sizeof saved ? std::optional<std::string>(saved) : std::nullopt);
    if (!SetEnvironmentVariableA(name.c_str(), value.c_str()))
        Fail("cannot set the environment variable " + name, true);
}

void EnvironmentChanges::Restore()
{
    // Latest first: a variable changed twice ends as it was before the first.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved)
        SetEnvironmentVariableA(saved->first.c_str(), saved->second ? saved->second->c_str() : nullptr);
    m_saved.clear();
}

}  // namespace e2e
