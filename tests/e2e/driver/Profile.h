// WIN.INI and other INI files through the Windows profile functions, the
// way the programs under test read and write them.  A value that is absent
// is told apart from an empty one.
#pragma once

#include <optional>
#include <string>

namespace e2e {

// Sets the WIN.INI value, or deletes the key when value is nothing.
void SetWinIniValue(const std::string& section, const std::string& key,
                    const std::optional<std::string>& value);
std::optional<std::string> WinIniValue(const std::string& section, const std::string& key);
void DeleteWinIniSection(const std::string& section);

std::optional<std::string> IniValue(const std::string& path, const std::string& section,
                                    const std::string& key);
void SetIniValue(const std::string& path, const std::string& section, const std::string& key,
                 const std::optional<std::string>& value);

}  // namespace e2e
