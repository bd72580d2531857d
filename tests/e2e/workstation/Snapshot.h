// What the installer could change on a workstation, path by path: the bytes
// and attributes of every file and folder of the host suite and of the
// setup folder, and WIN.INI.  Tests take one before a run and compare it
// with one after, to state which files a run changed, or that it changed
// none.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct FileState {
    std::string bytes;  // nothing for a folder
    DWORD attributes;
    bool operator==(const FileState&) const = default;
};
using Snapshot = std::map<std::string, FileState>;

// WIN.INI where this system keeps it (its Windows folder).
std::string WinIniPath();

Snapshot TakeSnapshot();

// The paths created, deleted or changed in bytes or attributes, sorted.
std::vector<std::string> ChangedFiles(const Snapshot& before, const Snapshot& after);

}  // namespace e2e
