// What the installer finds when it starts: which host product is installed,
// in which version, where its files are, and whether the Kindharbour button
// or menu item is there already.
#pragma once

#include <string>

#include "HostSettings.h"
#include "files/ToolbarDocument.h"

// What the detection found, as the main dialog shows it.
struct Detection {
    std::string note;               // the note text
    std::string systemInformation;  // the product and version line; empty: not read
    bool showSystemInformation = true;
    bool canInstall = true;         // OK (or Replace) may run
    // Whether the Kindharbour button or menu item is there.  "Not there"
    // only where the detection saw it (no document or display settings, or
    // none in them); a look that failed is no answer.
    enum class Entry { there, notThere, couldNotLook };
    Entry entry = Entry::couldNotLook;
    // On the toolbar route, with the entry there: the document holds no
    // button but Kindharbour's, so a remove deletes it.
    bool onlyOwnButtons = false;
    // A host product that takes the add-on was found, or may be there: false
    // only where the detection saw that none is, never where a look failed.
    bool hostFound = false;
    // The detection came as far as the host user's toolbar settings: what
    // it found from there on is that user's alone.
    bool toolbarRoute = false;
};

// Detects the host for the host user `host.hostUser` and fills in `host`.
// Everything it has to say goes into the note; the only change on disk is
// the clearing of the read-only and hidden attributes of a host file that
// an action would rewrite, and only where `clearAttributes` asks for it.
// `document` keeps the toolbar document as the detection read it.
Detection DetectHost(HostSettings& host, CToolbarDocument& document, bool clearAttributes);
