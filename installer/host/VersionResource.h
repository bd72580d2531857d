// The version resource of a host program.
#pragma once

#include <optional>
#include <string>
#include <vector>

class VersionResource {
public:
    // Reads the program's version resource; false when it has none or it
    // cannot be read.
    bool Load(const std::string& programPath);

    // A value of the US English, Unicode string table "040904B0", such as
    // "FileVersion"; nothing when the table or the value is missing.
    std::optional<std::string> Query(const char* name) const;

private:
    std::vector<unsigned char> m_block;
};
