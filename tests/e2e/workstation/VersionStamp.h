// Fake host programs: a copy of a small program that carries a version
// resource with just the values a test needs, in the US English Unicode
// string table "040904B0" that the host's own programs use.
#pragma once

#include <optional>
#include <string>

namespace e2e {

struct HostVersion {
    std::optional<std::string> fileVersion;
    std::optional<std::string> productVersion;
    std::string table = "040904B0";
};

// The VS_VERSIONINFO block, as a resource holds it.
std::string VersionInfoBlock(const HostVersion& version);

// Copies `stub` to `path` and, when `version` is given, puts that version
// resource into the copy.
void MakeHostProgram(const std::string& stub, const std::string& path,
                     const std::optional<HostVersion>& version);

}  // namespace e2e
