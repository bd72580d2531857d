/*
 * Walks folder trees on disk into a map from full path to bytes and attributes, and compares two
 * such maps. TakeSnapshot fills the map through AddFiles, which calls itself for each subfolder.
 * ChangedFiles works on the two maps alone, so the disk may change further once both are taken.
 */
#include "Snapshot.h"

#include <algorithm>

#include "Files.h"
#include "Wait.h"
#include "Workstation.h"

namespace e2e {

namespace {

void AddFiles(const std::string& folder, Snapshot& snapshot)
{
    // The search is closed before any file is read: a folder left open
    // could not be deleted for the next test.
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    // A folder that cannot be searched adds no entries; the folder passed in never gets an entry
    // of its own, only what lies in it.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        entries.push_back(entry);
    while (FindNextFileA(search, &entry));
    FindClose(search);

    for (const WIN32_FIND_DATAA& found : entries) {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot[path] = {"", found.dwFileAttributes};
            AddFiles(path, snapshot);
        } else {
            snapshot[path] = {ReadBytes(path).value_or(""), found.dwFileAttributes};
        }
    }
}

}  // namespace

std::string WinIniPath() { return WindowsFolder() + "\\win.ini"; }

Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    AddFiles("C:\\Tessaly", snapshot);
    AddFiles(kSetupDir, snapshot);
    const std::string winIni = WinIniPath();
    snapshot[winIni] = {ReadBytes(winIni).value_or(""), Attributes(winIni)};
    return snapshot;
}

std::vector<std::string> ChangedFiles(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, state] : before) {
        const auto found = after.find(path);
        // Paths in both maps are judged only here; the second loop takes just those new in
        // `after`, so no path is listed twice.
        if (found == after.end() || !(found->second == state))
            changed.push_back(path);
    }
    for (const auto& [path, state] : after)
        if (!before.count(path))
            changed.push_back(path);
    // Each loop runs in path order, but created paths come after all the others, so the joined
    // list needs sorting.
    std::sort(changed.begin(), changed.end());
    return changed;
}

}  // namespace e2e
