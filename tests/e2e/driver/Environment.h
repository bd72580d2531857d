// Variables of the test program's environment, which every program it
// starts inherits, changed for one test and put back as they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class EnvironmentChanges {
public:
    EnvironmentChanges() = default;
    EnvironmentChanges(const EnvironmentChanges&) = delete;
    EnvironmentChanges& operator=(const EnvironmentChanges&) = delete;
    ~EnvironmentChanges() { Restore(); }

    // Sets `name` to `value`; a Failure where the system refuses.
    void Set(const std::string& name, const std::string& value);
    // Puts back every variable as it was before its first change.
    void Restore();

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace e2e
