// A workstation of the host suite inside the Wine prefix, set up afresh for
// each installer test: WIN.INI's [Tallowmere] folders, the software folder
// with its artwork folder, the data folder with WSTN, and the installer
// beside the launcher and the button picture in a setup folder.  No host
// program is there until a test adds one.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "Process.h"
#include "VersionStamp.h"

namespace e2e {

inline constexpr char kSwDir[] = "C:\\Tessaly\\SW\\";
inline constexpr char kDataDir[] = "C:\\Tessaly\\Data\\";
inline constexpr char kSetupDir[] = "C:\\KindharbourSetup";
inline constexpr char kInstallerCaption[] = "Kindharbour Install";
// The caption of the installer's message boxes: its program name.
inline constexpr char kMessageBoxCaption[] = "KindharbourAddon";

// Ids of the installer's main dialog.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdRemove = 3;
inline constexpr int kIdIntro = 1000;
inline constexpr int kIdNote = 1001;
inline constexpr int kIdSysInfo = 1002;

class Workstation {
public:
    // Clears whatever an earlier test left and lays the workstation out.
    void Reset();

    // A host program in the software folder (cadrelle.exe, cadrel.exe,
    // tmlogon.exe, tallowmere.exe), with a version resource unless nothing
    // is given.
    void AddHostProgram(const std::string& name, const std::optional<HostVersion>& version) const;

    // The toolbar route's usual files, for the workstation user.
    static std::string ToolbarDocument() { return std::string(kSwDir) + "CAToolbar.xml"; }
    static std::string CadrelIni() { return std::string(kDataDir) + "WSTN\\cadrel.ini"; }
    // The menu route's display settings file.
    static std::string DisplayIni() { return std::string(kDataDir) + "WSTN\\dvtedisp.ini"; }
    static std::string Launcher() { return std::string(kSwDir) + "KindHarb.exe"; }
    static std::string LauncherSettings() { return std::string(kSwDir) + "KindHarb.ini"; }
    static std::string Picture() { return std::string(kSwDir) + "Content\\Toolbar Artwork\\Kindharbour.bmp"; }

    // The programs as built, and the picture shipped beside them.
    static std::string BuiltInstaller();
    static std::string BuiltLauncher();
    static std::string ShippedPicture();

    // Starts the installer from the setup folder.
    static Process StartInstaller();
};

// A toolbar document in the UTF-16 form: FF FE and the text in UTF-16LE.
std::string Utf16(const std::string& ascii);

// The installer's main dialog as the user sees it.
struct InstallerView {
    HWND dialog = nullptr;
    std::string note;
    std::string sysInfo;
    bool sysInfoVisible = false;
    bool okEnabled = false;
    std::string okCaption;
    bool removeVisible = false;
};

// Waits for the main dialog of a started installer and reads it.
InstallerView WaitForInstaller(const Process& installer);

// Waits for the installer's message box, reads its text and presses its OK.
std::string AnswerMessageBox(const Process& installer);

}  // namespace e2e
