/*
 * Composes the installer's texts from fixed wording and the caller's values. Functions return a
 * new string and share no changing state; texts without a value are mostly constants. The closing
 * words tell the reader what is still possible: kNoAction ends the texts where nothing can be
 * done, kRemoveOnly those that still offer Remove. Values are inserted exactly as given, without
 * quoting or checking, so their punctuation and line breaks show up in the result.
 */
#include "Messages.h"

#include "ExitCodes.h"

namespace msg {

namespace {
// Adds nothing between the pieces, so blanks and full stops must be in them. The views need to
// live only until Join returns: a temporary string written in the braced list, as in RunEnded,
// lasts that long, and the result is a copy of its own.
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
    // kNoAction brings its own two leading blanks, so the sentence before it stops at the full
    // stop.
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

// UnableToFindRemoveOnly opens with the same sentence; a change of wording here belongs there too.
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

namespace {
// Takes the place of kNoAction in the two functions below, and like it starts with two blanks
// because Join puts in none.
const char kRemoveOnly[] =
    "  The Kindharbour menu item can still be removed: please make sure that Tallowmere is not "
    "running and then press Remove to proceed.  Or, press Cancel to exit without making any "
    "changes.";
}  // namespace

std::string NoProgramFilesRemoveOnly()
{
    // The first sentence repeats NoProgramFiles word for word and is written separately, so the
    // two have to be changed together.
    return Join({"Unable to find ProgramFiles environment variable.", kRemoveOnly});
}

std::string UnableToFindRemoveOnly(std::string_view path)
{
    return Join({"Unable to find ", path, ".", kRemoveOnly});
}

std::string MenuItemPresent()
{
    // Names the Remove, Replace and Cancel buttons by their captions, as ToolbarButtonPresent
    // does; a renamed button has to be renamed in both texts, and Remove and Cancel in kRemoveOnly
    // as well.
    return "Note: The Kindharbour menu item has already been added to the Tallowmere Companions "
           "menu.  If you would like to remove or replace it, then please make sure that Tallowmere "
           "is not running and then press Remove or Replace to proceed.  Or, press Cancel to exit "
           "without making any changes.";
}

std::string ReadyToInstall(std::string_view product)
{
    // No kNoAction here, since the update can go ahead; the captions this text relies on are OK
    // and Cancel.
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

// `fileError` must be a whole sentence with its full stop, as kNoAction adds only blanks before
// its own sentence.
std::string CannotAct(std::string_view fileError) { return Join({fileError, kNoAction}); }

std::string DocumentDriveNotFound(std::string_view drive, std::string_view path)
{
    return Join({"The drive ", drive, " of the toolbar document ", path,
                 " does not exist or is not connected.", kNoAction});
}

std::string DriveNotFound(std::string_view drive, std::string_view key)
{
    // `key` is the setting's name, not its value: "X:" and "SWDIR" give "The drive X: of SWDIR in
    // WIN.INI does not exist...".
    return Join({"The drive ", drive, " of ", key, " in WIN.INI does not exist or is not connected.",
                 kNoAction});
}

std::string SystemInformation(std::string_view product, std::string_view version)
{
    // The tab sets the label apart from the values; in a line made by runlog::OneLine it would
    // read <TAB>.
    return Join({"System Information:\t", product, " ", version});
}

std::string NoButtonsEndTag(std::string_view path)
{
    // Tells more than UnableToParse: it names the end tag that was looked for.
    return Join({"Unable to parse ", path, " - </Buttons> tag not found.", kNoAction});
}

std::string LauncherCopyFailed(std::string_view systemText)
{
    // Breaks its lines with a lone CR, where the success texts below use LF. In a log line the
    // first therefore reads <CR> and the second <LF>.
    return Join({"Unable to complete the update due to an error:\r\t", systemText,
                 "\rPlease verify that Cadrelle/Tallowmere is not running, and that you have "
                 "administrative permissions on your computer.  If this is a network installation, "
                 "you may not be able to complete the update from this computer."});
}

std::string PictureCopyFailed(std::string_view systemText)
{
    // Ends with the system's text as it stands; no full stop is added.
    return Join({"Unable to replace the button image due to an error:\r\t", systemText});
}

std::string PackageFileMissing(std::string_view file, std::string_view folder)
{
    // The advice names both package files whatever `file` is, so renaming one of them means
    // changing this literal as well.
    return Join({"Unable to find ", file, " in ", folder,
                 ".  Keep KindHarb.exe and Kindharbour.bmp in the folder of KindharbourAddon.exe, "
                 "then run it again.", kNoAction});
}

// A const array at namespace scope is private to its source file by default. The extern
// declaration in Messages.h, seen first through the include, gives this one and the other public
// constants external linkage.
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

std::string OwnButtonNotFound(std::string_view path)
{
    return Join({"Unable to find Kindharbour toobar button in ", path, ".", kNoAction});
}

std::string DocumentChanged(std::string_view path)
{
    // Does not say who changed the file or what became of it; ChangedFileKept covers the case
    // where the other program's version was set aside.
    return Join({"The file ", path, " was changed while this program was running.", kNoAction});
}

std::string FileLeftBehind(std::string_view fileError, std::string_view file)
{
    // First of four texts that put `fileError`, a complete sentence, before a report on the files.
    // They leave out kNoAction, because files may already have been written and the user needs to
    // know where each content is.
    return Join({fileError, "  The file ", file, " was left behind and may be deleted."});
}

std::string PreviousContentKept(std::string_view fileError, std::string_view path,
                                std::string_view backup)
{
    // Here the new content is in place and only the backup is left over, unlike
    // DocumentNotPutBack, where `path` holds neither content for certain.
    return Join({fileError, "  The file ", path,
                 " holds the new content; its previous content was kept in ", backup, "."});
}

std::string DocumentNotPutBack(std::string_view fileError, std::string_view path,
                               std::string_view backup, std::string_view temporary)
{
    // Old content is in `backup`, new content in `temporary`. All parameters have the same type,
    // so a swapped pair compiles and would send the user to the wrong file.
    return Join({fileError, "  The file ", path, " could not be put back: its previous content is in ",
                 backup, ", its new content in ", temporary, "."});
}

std::string DocumentMayBeIncomplete(std::string_view fileError, std::string_view path,
                                    std::string_view backup)
{
    // Makes no claim about what `path` holds now; the backup is the one file named as holding the
    // previous content.
    return Join({fileError, "  The file ", path,
                 " may be incomplete: its previous content was kept in ", backup, "."});
}

std::string ChangedFileKept(std::string_view path, std::string_view kept)
{
    // `path` goes in twice, first as the file that was changed, then as the one with the new
    // content; `kept` holds the other program's version.
    return Join({"The file ", path,
                 " was changed while this program was running.  The other program's file could "
                 "not be put back: it was kept in ", kept, ", and ", path, " holds the new content."});
}

std::string PathNotInDocumentCodePage(std::string_view path, std::string_view folder)
{
    // `path` is the document and `folder` the text that cannot be written into it.
    return Join({"Unable to add the Kindharbour button to ", path, ": the path ", folder,
                 " cannot be written in the code page of that file.", kNoAction});
}

const char kAlreadyRunning[] =
    "Kindharbour Install is already running.  Please wait until it has finished, or close its "
    "window, then start this program again.";

std::string Usage()
{
    using namespace exitcode;
    // Pads a code to six columns: "0" gets five blanks, "1603" two. The subtraction is unsigned,
    // so a value of more than six characters would wrap to a huge count and make std::string
    // throw; one of exactly six would leave no gap before its meaning.
    const auto code = [](int value) {
        std::string text = std::to_string(value);
        return text + std::string(6 - text.size(), ' ');
    };
    // The numbers come from the exitcode constants and follow them, but the meanings are literals
    // to be kept in step by hand. Adjacent literals merge up to the next comma, so the blanks that
    // indent a row belong to the piece before its code, and a new row needs a comma on both sides
    // of code(...).
    return Join({"Usage: KindharbourAddon.exe [/install | /remove | /status] [/allusers] [/log=FILE] "
                 "[/?]\r\n"
                 "\r\n"
                 "Without options the installer shows its window.  With one of these it shows no "
                 "window:\r\n"
                 "  /install   add the Kindharbour toolbar button or menu item, or replace it when "
                 "it is there\r\n"
                 "  /remove    take the Kindharbour button or menu item and the launcher out; when "
                 "none is there, nothing changes\r\n"
                 "  /status    tell whether the button or menu item is there; changes nothing\r\n"
                 "  /allusers  with one of the three: for every host user of the workstation (each "
                 "folder in DATADIR\\USERS, and WSTN) in turn\r\n"
                 "  /log=FILE  append what happened to FILE, one UTF-8 line per event\r\n"
                 "  /?         show this text\r\n"
                 "Options in any letter case, - in place of /, each at most once.  What the "
                 "window would have shown goes to standard output and to the log.\r\n"
                 "\r\n"
                 "Exit codes:\r\n"
                 "  ", code(kSuccess), "done; for /status: the button or menu item is there\r\n"
                 "  ", code(kNotInstalled), "/status: not there, /install would add it\r\n"
                 "  ", code(kNoSupportedHost), "no supported host product on this workstation\r\n"
                 "  ", code(kFailed), "failed (the log says why)\r\n"
                 "  ", code(kAnotherRun), "another run of the installer is in progress\r\n"
                 "  ", code(kLogNotOpened), "the log file cannot be opened\r\n"
                 "  ", code(kInvalidCommandLine), "invalid command line\r\n"});
}

std::string UnknownOption(std::string_view argument)
{
    return Join({"Unknown option: ", argument});
}

std::string RepeatedOption(std::string_view first, std::string_view second)
{
    // Shows both arguments as they were typed, since spellings may differ: "Option given twice:
    // /log=a and -LOG=b".
    return Join({"Option given twice: ", first, " and ", second});
}

std::string ContradictoryOptions(std::string_view first, std::string_view second)
{
    // ParseCommandLine passes the command first when an option clashes with the usage, so "/log=a
    // /?" is reported as "/? and /log=a", not in the order typed.
    return Join({"Options that exclude each other: ", first, " and ", second});
}

std::string LogNeedsFile(std::string_view argument)
{
    // Serves both "/log" and "/log="; quoting the argument shows which was written.
    return Join({"No file named: ", argument, " (write /log=FILE)"});
}

std::string LogNeedsCommand(std::string_view argument)
{
    // Lists the commands by hand, so a new command that may keep a log has to be added here.
    return Join({argument, " needs /install, /remove or /status"});
}

// Shares the wording of LogNeedsCommand, so an edit there also changes the error for /allusers.
std::string OptionNeedsCommand(std::string_view argument) { return LogNeedsCommand(argument); }

std::string LogNotOpened(std::string_view path, std::string_view systemText)
{
    return Join({"The log file ", path, " cannot be opened: ", systemText});
}

std::string RunStarted(std::string_view command, std::string_view user, std::string_view computer)
{
    // `command` is not quoted: "/install /log=a b.log" runs straight on into " (user ".
    return Join({command, " (user ", user, ", computer ", computer, ")"});
}

// Promises that nothing was changed, so it fits only a run that also left the launcher files
// alone; LauncherLeftBehindRemoved is the text when they were deleted.
const char kNothingToRemove[] =
    "There is no Kindharbour button or menu item to remove.  Nothing was changed.";

std::string LauncherLeftBehindRemoved(std::string_view swDir)
{
    return Join({"There is no Kindharbour button or menu item to remove.  The Kindharbour launcher "
                 "files left in ", swDir, " were deleted."});
}

// These texts are fragments, in lower case and without a full stop. "refused" marks a folder or
// file the run will not work on, "left alone" in kNoHostUserFile an entry that is no user at all.
const char kUserReparsePoint[] = "refused: a reparse point, which leads to another folder";
// Windows path handling drops trailing dots and blanks, for example, so a folder really named
// "JS." would be opened as "JS".
const char kUserNameReadAsAnother[] =
    "refused: a name that Windows would read as another folder's";
const char kUserNameNotInCodePage[] = "refused: a name the ANSI code page cannot spell";
const char kDocumentOutsideHostFolders[] =
    "refused: its toolbar document lies outside SWDIR and DATADIR";
// A path can lie inside the host's folders by its spelling and still lead elsewhere through a
// junction or symbolic link, hence a reason separate from kDocumentOutsideHostFolders.
const char kDocumentBehindReparsePoint[] =
    "refused: a reparse point on the way to its toolbar document, which leads to another folder";
// Hard links are equal names of one file, and the document's own path does not tell where the
// others are; so the text says "may".
const char kDocumentWithOtherNames[] =
    "refused: its toolbar document has other names (hard links), which may lie outside SWDIR and "
    "DATADIR";
const char kMissingDocumentOutsideUserFolder[] =
    "refused: its toolbar document lies outside the user's own folder and does not exist";
const char kSettingsOutsideHostFolders[] = "refused: its cadrel.ini lies outside DATADIR";
const char kSettingsBehindReparsePoint[] =
    "refused: a reparse point on the way to its cadrel.ini, which leads to another folder";
const char kSettingsWithOtherNames[] =
    "refused: its cadrel.ini has other names (hard links), which may lie outside SWDIR and DATADIR";
const char kNoHostUserFile[] = "left alone: a file, no host user";

std::string LauncherKeptForOthers(std::string_view swDir)
{
    // Speaks of the launcher alone and does not say that a button was removed.
    return Join({"The Kindharbour launcher in ", swDir, " was kept: another host user's toolbar may "
                 "have a Kindharbour button that starts it."});
}

std::string LauncherLeftBehindKept(std::string_view swDir)
{
    // Differs from LauncherLeftBehindRemoved in the launcher's fate, and from
    // LauncherKeptForOthers in that there was no button to take out.
    return Join({"There is no Kindharbour button or menu item to remove.  The Kindharbour launcher "
                 "left in ", swDir, " was kept: another host user's toolbar may have a Kindharbour "
                 "button that starts it."});
}

std::string UnexpectedError(std::string_view what)
{
    // `what` stands in parentheses because it need not be a sentence. The second sentence is a
    // warning: the exception may have come after some files were already changed.
    return Join({"The run stopped on an unexpected error (", what,
                 ").  Files it had changed by then are not listed."});
}

std::string RunEnded(int exitCode, std::string_view meaning)
{
    // 1603 and "failed" give "1603 (failed)".
    return Join({std::to_string(exitCode), " (", meaning, ")"});
}

// Written to stand inside RunEnded's parentheses, so without capital or full stop. They also tell
// apart runs that end with the same code: "0 (removed)" and "0 (nothing to remove)".
const char kEndInstalled[] = "installed";
const char kEndRemoved[] = "removed";
const char kEndNothingToRemove[] = "nothing to remove";
const char kEndNotInstalled[] = "not installed";
const char kEndNoSupportedHost[] = "no supported host product";
const char kEndFailed[] = "failed";
// The same words as the row for this code in Usage, but a separate literal.
const char kEndAnotherRun[] = "another run of the installer is in progress";

}  // namespace msg
