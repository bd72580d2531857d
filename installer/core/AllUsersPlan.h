// /allusers: which names under DATADIR\USERS are host users the run works
// for, which of them share one toolbar document, who does what for a
// shared document, and how the run ends.  The command-line view lists the
// folder, looks at each user's document and carries the plan out in one
// loop; it decides none of this itself.  Portable: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace allusers {

// A name the listing of DATADIR\USERS gave, with what the listing told of it.
struct ListedName {
    std::wstring name;
    bool folder = false;
    bool reparsePoint = false;
    bool spellable = true;  // the ANSI code page spells it back as listed
};

// A host user: the workstation settings, or a folder under USERS.
struct HostUser {
    std::wstring folder;  // as the log names it: WSTN, or USERS\ and the name
    std::wstring name;    // for the settings path; empty: WSTN
    // Why the run does not work for this user, or null.
    const char* refusal = nullptr;
    bool noUser = false;  // a plain file: logged and left alone, no failure
};

// WSTN first, then the names in their order; refusals as the names call
// for them.
std::vector<HostUser> HostUsers(std::vector<ListedName> listing);

// One file, whatever the spelling of its path: the volume's serial number
// and the file's index on it.
struct FileIdentity {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && index == other.index;
    }
};

// What the run found of a user's toolbar document before its first change.
struct UserDocument {
    const char* refusal = nullptr;  // the run does not follow it: why
    std::wstring fullPath;  // made absolute and normalised; empty: no usable path
    std::optional<FileIdentity> identity;  // where the file exists
};

// A user's turn.  Users whose documents are one file form a group; the
// first of them in the run's order acts on the document for all (the
// install places the button, the remove hides the others' toolbars before
// it deletes the document); the others' turns only see to their own
// settings.
struct Turn {
    HostUser user;
    std::size_t group = 0;
    bool first = true;
    std::vector<std::size_t> sharers;  // for the first: the others' turns
};

// Whether a user's document as looked at now is the one the plan found:
// the same file (under whatever spelling), or the same full path (ASCII
// case and separators aside): a rewrite replaces the file under its name,
// an earlier turn may have created it, a host deleted it since.  No usable
// path then, none now is the same too.
bool SameDocument(const UserDocument& planned, const UserDocument& now);

// `documents` holds one entry for each user, in the same order (ignored
// for the users HostUsers refused).  The turns come in the users' order.
std::vector<Turn> MakePlan(std::vector<HostUser> users, const std::vector<UserDocument>& documents);

// How a user's turn ended.
enum class Outcome {
    done,     // installed, removed; /status: the button and launcher are there
    nothing,  // nothing to remove; no host user
    lacking,  // /status: /install would add the button
    failed,   // failed, or refused
};

// The exit code and its meaning.
struct Ending {
    int code;
    const char* meaning;
};

// A remove deletes the launcher only where no user failed: a button that
// starts it may still be there.
bool LauncherMayGo(const std::vector<Outcome>& outcomes);

// `launcherDeleted`: a remove deleted the launcher files at its end.
Ending RunEnding(cmdline::Command command, const std::vector<Outcome>& outcomes,
                 bool launcherDeleted = false);

// Whether a full path, made absolute and normalised, lies inside a folder
// (its own path made so too, with or without the trailing separator).
// Either separator; letter case counts for ASCII letters only, so that a
// spelling of another case outside ASCII is taken for another folder.
// Device and stream paths ("\\?\", "\\.\", a colon past the drive) lie
// inside nothing.
bool LiesInside(std::wstring_view fullPath, std::wstring_view folder);

// Whether a run for every host user may create a toolbar document that is
// not there yet at `fullPath`: only where the user's own files belong,
// inside the user's own folder (DATADIR\USERS\<name>, or DATADIR\WSTN),
// or as the default document SWDIR\CAToolbar.xml.  Anywhere else SYSTEM
// would create a file of any name a user chose, beside the host's programs
// too, and the run changes only a document that is there already.
bool MayCreateDocument(std::wstring_view fullPath, std::wstring_view userFolder,
                       std::wstring_view defaultDocument);

}  // namespace allusers
