// Files and folders of the prefix, read and written as plain bytes, so
// that a test can state exactly what a program must leave behind.  Paths are
// in the ANSI code page, as the programs under test give them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

bool Exists(const std::string& path);
// The whole file, or nothing when it does not exist.
std::optional<std::string> ReadBytes(const std::string& path);
// Replaces the file with these bytes; the folder must exist.
void WriteBytes(const std::string& path, const std::string& bytes);
// Deletes the file if there is one, read-only or not.
void DeleteIfAny(const std::string& path);
// Deletes the folder and everything in it, if it exists.  A junction or a
// folder's symbolic link, the folder itself or one in it, is taken away
// alone: what it leads to is left as it is.
void DeleteTree(const std::string& folder);
// Creates the folder and any missing parent folders.  One it makes at a
// drive's root is the administrators' alone (users may read it); one that
// is there already must belong to the administrators, SYSTEM or this user,
// or the tests stop.
void MakeFolders(const std::string& folder);
DWORD Attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES when absent
void SetAttributes(const std::string& path, DWORD attributes);

// The system's Windows folder, without a trailing backslash (C:\windows
// in a Wine prefix, but not on every Windows).
std::string WindowsFolder();

// The user's temporary folder, with its trailing backslash.
std::string UserTempFolder();

// The names in a folder (ending with a backslash) that match a pattern,
// such as the khb*.tmp files of a rewrite, in the order the system lists them.
std::vector<std::string> Names(const std::string& folder, const std::string& pattern = "*");

// A file held open by another program, as the host application or a virus
// scanner holds it: with `access`, letting others open it only as `share`
// allows.  Let go when the object ends.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD access, DWORD share);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE m_h;
};

// A junction at `link` (an empty folder made for it) leading to the folder
// `target`, as a standard user may make one.  False, with the error left,
// where it cannot.
bool MakeJunction(const std::string& link, const std::string& target);

}  // namespace e2e
