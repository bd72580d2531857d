// Every text the installer shows, each written once, exactly as the user
// sees it.  Portable: no windows.h.
#pragma once

#include <string>
#include <string_view>

namespace msg {

// The tail of every text for a situation in which nothing can be done.
inline constexpr char kNoAction[] = "  This program will not be able to take any action.";

// The note of the main dialog, set by the detection.
std::string NoProductInstalled();                                        // N1
std::string TerminalOnlySuite();                                         // N2
std::string NoProductFile();                                             // N3
std::string UnknownVersion(std::string_view product, std::string_view exePath);     // N4
std::string TerminalTooOld(std::string_view version);                    // N5
std::string NoDataDir();                                                 // N6
std::string UnableToFind(std::string_view path);                         // N7, N10
std::string AttributesLocked(std::string_view path);                     // N8
std::string NoProgramFiles();                                            // N9
// The menu item is there but the browser an install needs is not: the
// sentence of N9 or N10, then the offer to remove it.
std::string NoProgramFilesRemoveOnly();
std::string UnableToFindRemoveOnly(std::string_view path);
std::string MenuItemPresent();                                           // N11
std::string ReadyToInstall(std::string_view product);                    // N12
std::string UnableToParse(std::string_view path);                        // N13
std::string ToolbarButtonPresent(std::string_view product);              // N14
std::string CannotAct(std::string_view fileError);                       // N15
// A folder of WIN.INI (`key`: SWDIR or DATADIR) on a drive letter Windows
// does not know, such as a network drive not connected yet.
std::string DriveNotFound(std::string_view drive, std::string_view key);
// The same for the host user's toolbar document (`path`, from cadrel.ini).
std::string DocumentDriveNotFound(std::string_view drive, std::string_view path);

// The product and version line.
std::string SystemInformation(std::string_view product, std::string_view version);

// Message boxes of the actions.
std::string NoButtonsEndTag(std::string_view path);
std::string LauncherCopyFailed(std::string_view systemText);
std::string PictureCopyFailed(std::string_view systemText);
// A file the installer copies from its own folder is not there.
std::string PackageFileMissing(std::string_view file, std::string_view folder);
extern const char kMenuItemAdded[];
extern const char kToolbarButtonAdded[];
extern const char kMenuItemRemoved[];
extern const char kToolbarButtonRemoved[];
std::string UnableToLocate(std::string_view path);
std::string OwnButtonNotFound(std::string_view path);
// The toolbar document on disk is no longer the one that was read.
std::string DocumentChanged(std::string_view path);
// A rewrite of the toolbar document that failed: the file error's text
// `fileError`, then what became of the files, each named.
std::string FileLeftBehind(std::string_view fileError, std::string_view file);
std::string PreviousContentKept(std::string_view fileError, std::string_view path,
                                std::string_view backup);
std::string DocumentNotPutBack(std::string_view fileError, std::string_view path,
                               std::string_view backup, std::string_view temporary);
std::string DocumentMayBeIncomplete(std::string_view fileError, std::string_view path,
                                    std::string_view backup);
// Another program renamed its save onto the toolbar document while it was
// being replaced, and that save could not be put back: it is in `kept`.
std::string ChangedFileKept(std::string_view path, std::string_view kept);
// The software folder's path would not come back whole from the narrow
// toolbar document's code page.
std::string PathNotInDocumentCodePage(std::string_view path, std::string_view folder);

// A second run while another one holds the run lock: the dialog's message.
extern const char kAlreadyRunning[];

// The command line (CommandLine.cpp, SilentRun.cpp).  The usage has its
// CR LF line ends; the errors are single lines without.
std::string Usage();
std::string UnknownOption(std::string_view argument);
std::string RepeatedOption(std::string_view first, std::string_view second);
std::string ContradictoryOptions(std::string_view first, std::string_view second);
std::string LogNeedsFile(std::string_view argument);
std::string LogNeedsCommand(std::string_view argument);
// An option other than /log= given without a command (/allusers).
std::string OptionNeedsCommand(std::string_view argument);
std::string LogNotOpened(std::string_view path, std::string_view systemText);
// What a run without the dialog logs besides the dialog's own texts.
std::string RunStarted(std::string_view command, std::string_view user, std::string_view computer);
extern const char kNothingToRemove[];
// No button or menu item, but the launcher files left in `swDir` deleted.
std::string LauncherLeftBehindRemoved(std::string_view swDir);
// /allusers: a name under DATADIR's USERS folder that is no host user the
// run may work for, in the user's line in place of the outcome.
extern const char kUserReparsePoint[];
extern const char kUserNameReadAsAnother[];
extern const char kUserNameNotInCodePage[];
// /allusers: a toolbar document the run does not follow for its user.
extern const char kDocumentOutsideHostFolders[];
extern const char kDocumentBehindReparsePoint[];
extern const char kDocumentWithOtherNames[];
// /allusers, /install and /status: a toolbar document that is not there and
// that the run would have to create outside the user's own folder.
extern const char kMissingDocumentOutsideUserFolder[];
// /allusers: a cadrel.ini the run does not write for its user.
extern const char kSettingsOutsideHostFolders[];
extern const char kSettingsBehindReparsePoint[];
extern const char kSettingsWithOtherNames[];
// /allusers: a plain file under USERS, which is no host user.
extern const char kNoHostUserFile[];
// A plain /remove with no button or menu item: the launcher left in
// `swDir` stays, since another host user's button may start it.
std::string LauncherLeftBehindKept(std::string_view swDir);
// A remove of the dialog or the plain command line took the user's button
// out, but kept the launcher in `swDir`: another host user's button may
// start it.  Follows the removal's own message on a line of its own.
std::string LauncherKeptForOthers(std::string_view swDir);
// An exception nothing in the run expected (`what` names it, such as
// "std::bad_alloc"): the run ends as failed.
std::string UnexpectedError(std::string_view what);
// The last line of a run: the exit code and what it means.
std::string RunEnded(int exitCode, std::string_view meaning);
extern const char kEndInstalled[];
extern const char kEndRemoved[];
extern const char kEndNothingToRemove[];
extern const char kEndNotInstalled[];
extern const char kEndNoSupportedHost[];
extern const char kEndFailed[];
extern const char kEndAnotherRun[];

}  // namespace msg
