// Where the host suite keeps the files the installer works on.  The folder
// values from WIN.INI end with a backslash and names are appended to them
// as they stand, so a value without one glues the names on (the host's own
// programs do the same).  Portable: no windows.h.
#pragma once

#include <string>
#include <string_view>

// The host user's own folder, DATADIR's USERS\<name>, or its WSTN when no
// host user is set; the per-user cadrel.ini in it.
std::string HostUserFolder(std::string_view dataDir, std::string_view userName);
std::string CadrelIniPath(std::string_view dataDir, std::string_view userName);

// The toolbar document: cadrel.ini's Toolbar Path when not empty, else the
// default document in the software folder.
std::string ToolbarFilePath(std::string_view pathValue, std::string_view swDir);

// Whether a path names its drive or share: "X:\...", "X:/..." or "\\server\...".
// "X:name", "\name" and plain names depend on a current folder.
bool IsFullPath(std::string_view path);

// The drive a path names by its letter, "X:", or empty (a UNC path, a
// relative one).
std::string DriveOf(std::string_view path);

