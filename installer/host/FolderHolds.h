// The folders a run for every host user works in, held for the length of
// one user's turn.  Each folder from the host's (SWDIR or DATADIR) down to
// the folder of a file the turn may touch is opened without following a
// reparse point and without sharing delete: while it is held, nobody can
// rename it, remove it or put a link in its place, so a name below it
// leads where it led when it was checked.  Each is checked by its handle
// (a folder, no reparse point, and its final path inside the host's
// folder).  Everything is let go when the holds go.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CFolderHolds {
public:
    CFolderHolds() = default;
    ~CFolderHolds();
    CFolderHolds(const CFolderHolds&) = delete;
    CFolderHolds& operator=(const CFolderHolds&) = delete;

    // Holds the folders on the way to `path` (a file, or a folder of its
    // own: `isFolder`) from whichever of `swDir` and `dataDir` holds it,
    // that one included.  A folder that is not there ends the way: nothing
    // below it can be followed.  False where a folder on the way is a
    // reparse point, is no folder, or leads out of the host's folder, or
    // where `path` lies in neither: the turn must not follow it.  A folder
    // that cannot be opened (another program is renaming it, say) throws
    // CFileException with the system's code, naming it.
    bool Hold(const std::string& path, bool isFolder, const std::string& swDir,
              const std::string& dataDir);

private:
    // The held handle of `folder`, opened anew where it is not held yet;
    // INVALID_HANDLE_VALUE where it is not there.
    HANDLE Open(const std::wstring& folder, bool followLink);

    std::vector<std::wstring> m_folders;  // the held folders, folded as held
    std::vector<HANDLE> m_handles;
};
