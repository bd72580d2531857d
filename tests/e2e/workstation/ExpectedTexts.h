// The installer's texts that several test programs check, written out here
// as the user reads them, not taken from the installer's sources: a wrong
// word in the program must fail a test.  A text only one test program
// checks stays with that program.
#pragma once

#include <windows.h>

#include <string>

#include "SystemText.h"

namespace e2e {

// Ends every note under which the installer takes no action.
inline const std::string kNoAction = "  This program will not be able to take any action.";

// ---------------------------------------------------------------------------
// The dialog's notes

// The note when the action is offered; `product` is the host it names.
std::string ReadyNote(const std::string& product);
std::string ButtonPresentNote(const std::string& product);

inline const std::string kMenuItemPresentNote =
    "Note: The Kindharbour menu item has already been added to the Tallowmere Companions menu.  If "
    "you would like to remove or replace it, then please make sure that Tallowmere is not running "
    "and then press Remove or Replace to proceed.  Or, press Cancel to exit without making any "
    "changes.";

inline const std::string kNoProductNote =
    "Note: None of the qualifying products (Tessaly Desktop, Cadrelle, or Tallowmere) are "
    "installed on your system." + kNoAction;
inline const std::string kTerminalOnlyNote =
    "Note: Tessaly Desktop was installed with Tallowmere only, and the Cadrelle Custom Toolbar is "
    "not available." + kNoAction;
inline const std::string kNoProgramNote =
    "Note: None of the files \"cadrelle.exe\", \"cadrel.exe\", or \"tmlogon.exe\" were found on "
    "your system." + kNoAction;
inline const std::string kNoDataDirNote = "Unable to find DATADIR in WIN.INI." + kNoAction;

// `version` as the host's program gives it, such as "3.49".
std::string TooOldNote(const std::string& version);
// Also the message of an action that meets a document it cannot parse.
std::string UnableToParseNote(const std::string& path);

// ---------------------------------------------------------------------------
// The actions' messages

inline const std::string kButtonAdded =
    "The Kindharbour toolbar button has been successfully added to the Cadrelle Custom Toolbar.\n"
    "If you have Tessaly Desktop or Cadrelle running you will need to close and reopen it to see "
    "the new toolbar button.";
inline const std::string kButtonRemoved =
    "The Kindharbour toolbar button has been successfully removed from the Cadrelle Custom "
    "Toolbar.\nIf you have Tessaly Desktop or Cadrelle running you will need to close and reopen "
    "it to see that the toolbar button has been removed.";
inline const std::string kMenuItemAdded =
    "The Kindharbour menu item has been successfully added to the Tallowmere Companions menu.\n"
    "If you have Tallowmere running you will need to close and reopen it to see the new menu "
    "item.";
inline const std::string kMenuItemRemoved =
    "The Kindharbour menu item has been successfully removed from the Tallowmere Companions menu.\n"
    "If you have Tallowmere running you will need to close and reopen it to see the menu itme has "
    "been removed.";

// The launcher could not be copied into the software folder.
std::string LauncherCopyFailed(DWORD code);

}  // namespace e2e
