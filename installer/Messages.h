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
std::string MenuItemPresent();                                           // N11
std::string ReadyToInstall(std::string_view product);                    // N12
std::string UnableToParse(std::string_view path);                        // N13
std::string ToolbarButtonPresent(std::string_view product);              // N14
std::string CannotAct(std::string_view fileError);                       // N15

// The product and version line.
std::string SystemInformation(std::string_view product, std::string_view version);

// Message boxes of the actions.
std::string NoButtonsEndTag(std::string_view path);
std::string LauncherCopyFailed(std::string_view systemText);
std::string PictureCopyFailed(std::string_view systemText);
extern const char kMenuItemAdded[];
extern const char kToolbarButtonAdded[];
extern const char kMenuItemRemoved[];
extern const char kToolbarButtonRemoved[];
std::string UnableToLocate(std::string_view path);
std::string OwnButtonNotFound(std::string_view path);
// The toolbar document on disk is no longer the one that was read.
std::string DocumentChanged(std::string_view path);

}  // namespace msg
