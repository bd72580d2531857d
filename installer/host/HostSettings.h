// What the detection found of the host for one host user: the product and
// the folders every later step works in.  The steps take it as it stands
// and never detect again.
#pragma once

#include <string>

struct HostSettings {
    std::string hostUser;    // the host user's folder name; empty: WSTN
    std::string product;     // "Tessaly Desktop", "Cadrelle", "Tallowmere", "TDTallowmereOnly" or empty
    std::string swDir;       // WIN.INI Tallowmere SWDIR, ends with a backslash
    std::string dataDir;     // WIN.INI Tallowmere DATADIR, ends with a backslash
    std::string displayIni;  // the terminal's dvtedisp.ini (menu route only)
    // A run for every host user, where SYSTEM follows settings that each
    // user may write: the toolbar document is used only where it lies in
    // the host's folders; anywhere else it is an invalid path.
    bool confined = false;
    // In such a run, the toolbar document the run planned for this user:
    // every step of the user's turn takes this one, whatever cadrel.ini
    // says by then.  Empty: the one cadrel.ini names at each use.
    std::string plannedDocument;
};
