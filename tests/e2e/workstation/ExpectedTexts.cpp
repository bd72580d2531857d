/*
 * Builds the expected installer texts that depend on a product, version, path or error code.
 * Double spaces and control characters in the literals are part of the expected value.
 */
#include "ExpectedTexts.h"

namespace e2e {

std::string ReadyNote(const std::string& product)
{
    return "Note: Please make sure that " + product +
           " is not running, then press OK to proceed with the update.  Or, press Cancel to exit "
           "without updating.";
}

std::string ButtonPresentNote(const std::string& product)
{
    return "Note: The Kindharbour button has already been added to the Cadrelle Custom Toolbar.  "
           "If you would like to remove or replace it, then please make sure that " +
           product +
           " is not running and then press Remove or Replace to proceed.  Or, press Cancel to "
           "exit without making any changes.";
}

std::string TooOldNote(const std::string& version)
{
    return "Note: Your system is using Tallowmere version" + version +
           ", but only version 3.50 and higher is supported." + kNoAction;
}

std::string UnableToParseNote(const std::string& path)
{
    // kNoAction begins with two spaces of its own, so only the full stop is added: "Unable to
    // parse C:\a.ini.  This program will ...".
    return "Unable to parse " + path + "." + kNoAction;
}

std::string LauncherCopyFailed(DWORD code)
{
    // SystemText keeps the line end that the system puts after its message, so the \r that follows
    // comes on top of it.
    return "Unable to complete the update due to an error:\r\t" + SystemText(code) +
           "\rPlease verify that Cadrelle/Tallowmere is not running, and that you have "
           "administrative permissions on your computer.  If this is a network installation, you "
           "may not be able to complete the update from this computer.";
}

}  // namespace e2e
