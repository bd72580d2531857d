/*
 * Builds the installer's user-visible texts from fixed wording plus the product names, versions,
 * paths and error texts that callers pass in. The functions with variable parts, and those that
 * end in the shared kNoAction tail, assemble their pieces through one local helper and return a
 * string of their own. Texts that leave the user a choice, and the success texts, go without that
 * tail. Nothing here keeps state or checks its arguments, so calls may come in any order and an
 * empty argument simply leaves a gap in the sentence.
 */
#include "Messages.h"

namespace msg {

namespace {
// Appends the pieces in list order and adds no separator, so spaces and punctuation must be in the
// pieces themselves. The views are read only during the call; the result owns its characters, and
// a caller's buffer may go afterwards.
std::string Join(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view piece : pieces)
        text += piece;
    return text;
}
}  // namespace

std::string NoProductInstalled()
{
    // Adjacent literals merge into one piece before the call, so the blank closing the first is
    // what keeps the words apart. kNoAction brings its own two leading blanks, so the piece before
    // it ends at the full stop.
    return Join({"Note: None of the qualifying products (Tessaly Desktop, Cadrelle, or Tallowmere) "
                 "are installed on your system.", kNoAction});
}

std::string TerminalOnlySuite()
{
    return Join({"Note: Tessaly Desktop was installed with Tallowmere only, and the Cadrelle Custom "
                 "Toolbar is not available.", kNoAction});
}

std::string NoProductFile()
{
    return Join({"Note: None of the files \"cadrelle.exe\", \"cadrel.exe\", or \"tmlogon.exe\" were "
                 "found on your system.", kNoAction});
}

std::string UnknownVersion(std::string_view product, std::string_view exePath)
{
    return Join({"Note: Unable to determine the version of ", product,
                 " installed on your system (file \"", exePath, "\").", kNoAction});
}

std::string TerminalTooOld(std::string_view version)
{
    return Join({"Note: Your system is using Tallowmere version", version,
                 ", but only version 3.50 and higher is supported.", kNoAction});
}

std::string NoDataDir() { return Join({"Unable to find DATADIR in WIN.INI.", kNoAction}); }

// For the path "C:\A.INI" the text starts "Unable to find C:\A.INI." and the tail follows.
std::string UnableToFind(std::string_view path) { return Join({"Unable to find ", path, ".", kNoAction}); }

std::string AttributesLocked(std::string_view path)
{
    return Join({"The file ", path, " is read-only or hidden and the attributes cannot be changed.",
                 kNoAction});
}

std::string NoProgramFiles()
{
    return Join({"Unable to find ProgramFiles environment variable.", kNoAction});
}

std::string MenuItemPresent()
{
    // No part varies, so the literal converts straight to the returned string.
    return "Note: The Kindharbour menu item has already been added to the Tallowmere Companions "
           "menu.  If you would like to remove or replace it, then please make sure that Tallowmere "
           "is not running and then press Remove or Replace to proceed.  Or, press Cancel to exit "
           "without making any changes.";
}

std::string ReadyToInstall(std::string_view product)
{
    return Join({"Note: Please make sure that ", product,
                 " is not running, then press OK to proceed with the update.  Or, press Cancel to "
                 "exit without updating."});
}

std::string UnableToParse(std::string_view path) { return Join({"Unable to parse ", path, ".", kNoAction}); }

std::string ToolbarButtonPresent(std::string_view product)
{
    return Join({"Note: The Kindharbour button has already been added to the Cadrelle Custom "
                 "Toolbar.  If you would like to remove or replace it, then please make sure that ",
                 product,
                 " is not running and then press Remove or Replace to proceed.  Or, press Cancel to "
                 "exit without making any changes."});
}

// Adds no full stop: fileError has to end its own sentence before the tail.
std::string CannotAct(std::string_view fileError) { return Join({fileError, kNoAction}); }

std::string SystemInformation(std::string_view product, std::string_view version)
{
    // The tab sets the label off from the values: "Cadrelle" and "7.1" give "System Information:",
    // a tab, then "Cadrelle 7.1".
    return Join({"System Information:\t", product, " ", version});
}

std::string NoButtonsEndTag(std::string_view path)
{
    return Join({"Unable to parse ", path, " - </Buttons> tag not found.", kNoAction});
}

std::string LauncherCopyFailed(std::string_view systemText)
{
    // systemText gets an indented line of its own, with the break after it supplied here; one at
    // its end would add another.
    return Join({"Unable to complete the update due to an error:\r\t", systemText,
                 "\rPlease verify that Cadrelle/Tallowmere is not running, and that you have "
                 "administrative permissions on your computer.  If this is a network installation, "
                 "you may not be able to complete the update from this computer."});
}

std::string PictureCopyFailed(std::string_view systemText)
{
    return Join({"Unable to replace the button image due to an error:\r\t", systemText});
}

// A const array at namespace scope would be local to this file; the extern declaration in the
// header gives it external linkage, as for the three below.
const char kMenuItemAdded[] =
    "The Kindharbour menu item has been successfully added to the Tallowmere Companions menu.\n"
    "If you have Tallowmere running you will need to close and reopen it to see the new menu item.";

const char kToolbarButtonAdded[] =
    "The Kindharbour toolbar button has been successfully added to the Cadrelle Custom Toolbar.\n"
    "If you have Tessaly Desktop or Cadrelle running you will need to close and reopen it to see "
    "the new toolbar button.";

const char kMenuItemRemoved[] =
    "The Kindharbour menu item has been successfully removed from the Tallowmere Companions menu.\n"
    "If you have Tallowmere running you will need to close and reopen it to see the menu itme has "
    "been removed.";

const char kToolbarButtonRemoved[] =
    "The Kindharbour toolbar button has been successfully removed from the Cadrelle Custom "
    "Toolbar.\nIf you have Tessaly Desktop or Cadrelle running you will need to close and reopen "
    "it to see that the toolbar button has been removed.";

std::string UnableToLocate(std::string_view path) { return Join({"Unable to locate ", path, ".", kNoAction}); }

// Removal reports this when the document was read but the cut found no button of its own; a
// missing document gets UnableToLocate instead.
std::string OwnButtonNotFound(std::string_view path)
{
    return Join({"Unable to find Kindharbour toobar button in ", path, ".", kNoAction});
}

std::string DocumentChanged(std::string_view path)
{
    return Join({"The file ", path, " was changed while this program was running.", kNoAction});
}

}  // namespace msg
