// Where the Cadrelle toolbar application keeps a host user's settings and
// custom toolbar.  Read afresh at every call: nothing is cached.
#pragma once

#include <string>

#include "HostSettings.h"

// The host user WIN.INI's [Tallowmere] username names as it reads now;
// empty for the workstation settings.
std::string WinIniHostUser();

// The host user's cadrel.ini.
std::string CadrelIniOf(const HostSettings& host);

// The host user's toolbar document; throws CFileException where the
// settings name no usable path, or, in a confined run, one outside the
// host's folders.
std::string ToolbarDocumentOf(const HostSettings& host);

// The document a cadrel.ini names, the default one in `swDir` where it
// names none or is not there (throws CFileException where it names no
// usable path, or cannot be read).
std::string SettingsDocument(const std::string& cadrelIni, const std::string& swDir);

// Whether the host user's custom toolbar is shown: cadrel.ini's Visible
// read as a number, 0 where it is missing or no number (throws
// CFileException where cadrel.ini cannot be read).
bool IsToolbarShown(const HostSettings& host);
