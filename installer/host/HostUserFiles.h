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

// Why a run for every host user, which the users do not control, must not
// follow `document`: a path outside the host's folders, a reparse point on
// the way down from them (a junction or link leads elsewhere), or a file
// with other names.  Null where it may.  Looks at nothing outside `swDir`
// and `dataDir`.
const char* DocumentRefusal(const std::string& document, const std::string& swDir,
                            const std::string& dataDir);

// The file `path` names, where it exists and can be looked at.
std::optional<allusers::FileIdentity> IdentityOf(const std::string& path);
