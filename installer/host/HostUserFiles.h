// What /allusers looks at of the host users' files before it changes
// anything: the listing of DATADIR\USERS, where each user's toolbar
// document lies, and which file it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/AllUsersPlan.h"

// The names under DATADIR\USERS, "." and ".." among them; none where USERS
// is not there.  A listing that fails otherwise throws CFileException: which
// users there are cannot be told.
std::vector<allusers::ListedName> ListHostUsers(const std::string& dataDir);

// A path made absolute and normalised as Windows reads it (separators,
// "." and "..", dots and blanks at the end of a name), without looking at
// the disk; empty where Windows takes none.
std::wstring FullPath(const std::string& path);

// How a file a run for every host user would write lies: inside the
// host's folders, or not to be followed: outside them, behind a reparse
// point on the way down from them (a junction or link leads elsewhere), or
// a file with other names (hard links, which may lie anywhere).  Looks at
// nothing outside `swDir` and `dataDir`; the file itself is looked at by a
// handle that does not follow a reparse point at its end.
enum class Confinement { inside, outside, behindReparsePoint, otherNames };
Confinement ConfinementOf(const std::string& path, const std::string& swDir, const std::string& dataDir);

// Why a run for every host user, which the users do not control, must not
// follow `document`, or the user's `cadrelIni`; null where it may.
const char* DocumentRefusal(const std::string& document, const std::string& swDir,
                            const std::string& dataDir);
const char* SettingsRefusal(const std::string& cadrelIni, const std::string& swDir,
                            const std::string& dataDir);


// The file `path` names, where it exists and can be looked at.
std::optional<allusers::FileIdentity> IdentityOf(const std::string& path);
