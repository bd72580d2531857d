// End-to-end tests of the installer's command line, KindharbourAddon.exe run
// under Wine the way a deployment tool runs it: /install, /remove, /status,
// /log=FILE and /?, with nobody to answer a window.  Each case states the
// exit code, the lines the run writes to standard output (and to its log:
// the texts the dialog and its message boxes would have shown), which files
// on the workstation change, and that no window ever appears.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Environment.h"
#include "ExpectedTexts.h"
#include "LogEvents.h"
#include "Files.h"
#include "HostSettings.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "Snapshot.h"
#include "ToolbarDocuments.h"
#include "VirusScanner.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------
// What only the command line says

const std::string kUsage =
    "Usage: KindharbourAddon.exe [/install | /remove | /status] [/allusers] [/log=FILE] [/?]\r\n"
    "\r\n"
    "Without options the installer shows its window.  With one of these it shows no window:\r\n"
    "  /install   add the Kindharbour toolbar button or menu item, or replace it when it is "
    "there\r\n"
    "  /remove    take the Kindharbour button or menu item and the launcher out; when none is "
    "there, nothing changes\r\n"
    "  /status    tell whether the button or menu item is there; changes nothing\r\n"
    "  /allusers  with one of the three: for every host user of the workstation (each folder in "
    "DATADIR\\USERS, and WSTN) in turn\r\n"
    "  /log=FILE  append what happened to FILE, one UTF-8 line per event\r\n"
    "  /?         show this text\r\n"
    "Options in any letter case, - in place of /, each at most once.  What the window would have "
    "shown goes to standard output and to the log.\r\n"
    "\r\n"
    "Exit codes:\r\n"
    "  0     done; for /status: the button or menu item is there\r\n"
    "  10    /status: not there, /install would add it\r\n"
    "  20    no supported host product on this workstation\r\n"
    "  1603  failed (the log says why)\r\n"
    "  1618  another run of the installer is in progress\r\n"
    "  1622  the log file cannot be opened\r\n"
    "  1639  invalid command line\r\n";

const std::string kNothingToRemove =
    "There is no Kindharbour button or menu item to remove.  Nothing was changed.";

const std::string kAlreadyRunning =
    "Kindharbour Install is already running.  Please wait until it has finished, or close its "
    "window, then start this program again.";

// The exit codes, as the table in docs/administrators.md ("Exit codes") gives them.
constexpr DWORD kSuccess = 0;
constexpr DWORD kNotInstalled = 10;
constexpr DWORD kNoSupportedHost = 20;
constexpr DWORD kFailed = 1603;
constexpr DWORD kAnotherRun = 1618;
constexpr DWORD kLogNotOpened = 1622;
constexpr DWORD kInvalidCommandLine = 1639;

// The local time now, "2026-03-02T08:15:04.120", and its offset from UTC,
// "+01:00".
std::string LocalNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return stamp;
}

std::string UtcOffset()
{
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const auto ticks = [](FILETIME t) {
        return static_cast<long long>((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    const long long minutes = (ticks(l) - ticks(u)) / 600000000LL;
    char offset[8];
    snprintf(offset, sizeof offset, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', llabs(minutes) / 60,
             llabs(minutes) % 60);
    return offset;
}

bool IsTimeStamp(const std::string& text)
{
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.ddd";
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

// A run of the installer's command line, with the local times around it.
struct CommandRun : WindowlessRun {
    std::string from;
    std::string to;
};

const std::string kInstaller = std::string(kSetupDir) + "\\KindharbourAddon.exe";

CommandRun RunInstaller(const std::string& arguments)
{
    CommandRun run;
    run.from = LocalNow();
    static_cast<WindowlessRun&>(run) = RunWithoutWindows(kInstaller, arguments, kSetupDir);
    run.to = LocalNow();
    return run;
}

// The events of the lines in `text`, "event: text", each line checked for
// its form: a local time stamp between `from` and `to` with this machine's
// offset, the run's process id, and CR LF at the end.
std::vector<std::string> EventsOf(const std::string& text, DWORD processId,
                                  const std::string& from, const std::string& to)
{
    const std::string process = " [" + std::to_string(processId) + "] ";
    std::vector<std::string> events;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(begin);
            break;
        }
        const std::string line = text.substr(begin, end - begin);
        begin = end + 2;
        if (line.size() < 29 + process.size()) {
            ADD_FAILURE() << "not a line of the log: " << line;
            continue;
        }
        const std::string stamp = line.substr(0, 23);
        EXPECT_TRUE(IsTimeStamp(stamp)) << line;
        EXPECT_GE(stamp, from) << line;
        EXPECT_LE(stamp, to) << line;
        EXPECT_EQ(line.substr(23, 6), UtcOffset()) << line;
        if (line.compare(29, process.size(), process) != 0) {
            ADD_FAILURE() << "not the line of process " << processId << ": " << line;
            continue;
        }
        events.push_back(line.substr(29 + process.size()));
    }
    return events;
}

std::vector<std::string> EventsOf(const CommandRun& run)
{
    return EventsOf(run.output, run.processId, run.from, run.to);
}

// ---------------------------------------------------------------------------
// Which files changed (Snapshot.h)

std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// ---------------------------------------------------------------------------
// Workstations

const std::string kDocument = Workstation::ToolbarDocument();
const std::string kCadrelIni = Workstation::CadrelIni();
const std::string kDisplayIni = Workstation::DisplayIni();
const std::string kLauncher = Workstation::Launcher();
const std::string kSettings = Workstation::LauncherSettings();
const std::string kPicture = Workstation::Picture();

const std::string kOwnOnly = Crlf(Document(kOwnButton));

// A server that does not exist answers at once, without the network.
const std::string kUnreachableSwDir = "\\\\nohost\\share\\";
const std::string kUnreachableNote = "An unexpected error occurred while accessing " +
                                     kUnreachableSwDir + "cadrelle.exe." + kNoAction;
// A program files folder without Internet Explorer.
const std::string kPrograms = "C:\\Tessaly\\Programs";
const std::string kRemoveOnlyNote =
    "Unable to find " + kPrograms + "\\Internet Explorer\\iexplore.exe.  The Kindharbour menu "
    "item can still be removed: please make sure that Tallowmere is not running and then press "
    "Remove to proceed.  Or, press Cancel to exit without making any changes.";

std::string SharingViolation(const std::string& path)
{
    return "A sharing violation occurred while accessing " + path + ".";
}

const std::string kToolbarInfo = Info("Cadrelle 3.10.0.0");
const std::string kMenuInfo = Info("Tallowmere 3.60");

enum class Host {
    freshToolbar,       // Cadrelle 3.10, no toolbar document yet, an old KindHarb.ini
    toolbarWithButton,  // the Kindharbour button and another in the document
    lockedDocument,     // as toolbarWithButton, the document read-only and hidden
    freshMenu,          // Tallowmere 3.60, its display settings, an old KindHarb.ini
    menuWithItem,       // the Kindharbour menu item in the display settings
    lockedMenu,         // as freshMenu, the display settings read-only
    noSwDir,            // no SWDIR in WIN.INI
    noHostProgram,      // SWDIR, but none of the host's programs
    terminalOnly,       // only tallowmere.exe
    terminalTooOld,     // Tallowmere 3.49
    noDataDir,          // Cadrelle found, but no DATADIR in WIN.INI
    launcherInUse,      // as freshToolbar, KindHarb.exe held open by the host
    launcherMissing,    // as toolbarWithButton, without KindHarb.exe
    ownButtonOnly,      // as toolbarWithButton, the Kindharbour button the only one
    hiddenToolbar,      // as freshToolbar, with Visible=0 in cadrel.ini
    unreachableSwDir,   // SWDIR on a server that does not answer
    menuNoBrowser,      // as menuWithItem, ProgramFiles without Internet Explorer
};

// A file held open by the running test, as the host holds a program it
// runs: others may read it, nobody may write or delete it.
std::unique_ptr<HeldFile> HoldAgainstWriting(const std::string& path)
{
    return std::make_unique<HeldFile>(path, GENERIC_READ, FILE_SHARE_READ);
}

// Where the tests' logs go; a folder name with blanks, as on many shares.
const std::string kLogFolder = "C:\\e2e\\Command Line Logs";
const std::string kLog = kLogFolder + "\\kindharbour.log";

// The start line names every option given, the log among them.
std::string Logged(const std::string& command) { return command + " /log=" + kLog; }

class InstallerCommandLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_workstation.Reset();
        DeleteTree(kLogFolder);
        MakeFolders(kLogFolder);
    }
    void TearDown() override
    {
        m_held.reset();
        m_environment.Restore();
    }

    // Changes a variable of the test program's environment, which the
    // installer inherits, until the test ends.
    void SetEnvironment(const std::string& name, const std::string& value)
    {
        m_environment.Set(name, value);
    }

    void Prepare(Host host)
    {
        switch (host) {
        case Host::freshToolbar:
            AddToolbarHost();
            WriteBytes(kSettings, kOldSettings);
            break;
        case Host::hiddenToolbar:
            AddToolbarHost();
            WriteBytes(kSettings, kOldSettings);
            WriteBytes(kCadrelIni, "[Toolbar]\r\nVisible=0\r\n");
            break;
        case Host::toolbarWithButton:
        case Host::lockedDocument:
        case Host::launcherMissing:
        case Host::ownButtonOnly:
            AddToolbarHost();
            if (host != Host::launcherMissing)
                WriteBytes(kLauncher, kOldLauncher);
            WriteBytes(kSettings, kOldSettings);
            WriteBytes(kPicture, "an older picture");
            WriteBytes(kDocument, host == Host::ownButtonOnly ? kOwnOnly : kOwnAndOther);
            SetIniValue(kCadrelIni, "Toolbar", "Visible", "1");
            if (host == Host::lockedDocument)
                Lock(kDocument, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
            break;
        case Host::freshMenu:
        case Host::lockedMenu:
            AddMenuHost(kDisplaySettings);
            WriteBytes(kSettings, kOldSettings);
            if (host == Host::lockedMenu)
                Lock(kDisplayIni, FILE_ATTRIBUTE_READONLY);
            break;
        case Host::menuNoBrowser:
            MakeFolders(kPrograms);
            SetEnvironment("ProgramFiles", kPrograms);
            SetEnvironment("ProgramW6432", kPrograms);
            [[fallthrough]];
        case Host::menuWithItem:
            AddMenuHost(kDisplaySettingsWithItem);
            WriteBytes(kLauncher, kOldLauncher);
            WriteBytes(kSettings, kOldSettings);
            break;
        case Host::noSwDir:
            SetWinIniValue("Tallowmere", "SWDIR", std::nullopt);
            break;
        case Host::noHostProgram:
            break;
        case Host::unreachableSwDir:
            AddToolbarHost();
            SetWinIniValue("Tallowmere", "SWDIR", kUnreachableSwDir);
            break;
        case Host::terminalOnly:
            m_workstation.AddHostProgram("tallowmere.exe", HostVersion{"3.60", "3.60"});
            break;
        case Host::terminalTooOld:
            m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.49"});
            WriteBytes(kDisplayIni, kDisplaySettings);
            break;
        case Host::noDataDir:
            AddToolbarHost();
            SetWinIniValue("Tallowmere", "DATADIR", std::nullopt);
            break;
        case Host::launcherInUse:
            AddToolbarHost();
            WriteBytes(kLauncher, kOldLauncher);
            WriteBytes(kSettings, kOldSettings);
            m_held = HoldAgainstWriting(kLauncher);
            break;
        }
    }

    // Sets the attributes and makes sure they stuck: a case that states a
    // run leaves them proves nothing where they were never set.
    static void Lock(const std::string& path, DWORD attributes)
    {
        SetAttributes(path, attributes);
        if ((Attributes(path) & attributes) != attributes)
            Fail("the attributes " + std::to_string(attributes) + " did not stick on " + path);
    }

    void AddToolbarHost() const
    {
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    }

    void AddMenuHost(const std::string& displaySettings) const
    {
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        WriteBytes(kDisplayIni, displaySettings);
    }

    // The launcher and the picture, where a run changed them, are the ones
    // shipped beside the installer.
    static void ExpectShippedCopies(const std::vector<std::string>& changed)
    {
        if (std::count(changed.begin(), changed.end(), kLauncher) && Exists(kLauncher)) {
            EXPECT_EQ(ReadBytes(kLauncher), ReadBytes(Workstation::BuiltLauncher()));
        }
        if (std::count(changed.begin(), changed.end(), kPicture)) {
            EXPECT_EQ(ReadBytes(kPicture), ReadBytes(Workstation::ShippedPicture()));
        }
    }

    Workstation m_workstation;
    std::unique_ptr<HeldFile> m_held;
    EnvironmentChanges m_environment;
};

// ---------------------------------------------------------------------------
// Each option on each kind of workstation

struct FileAfter {
    std::string path;
    std::optional<std::string> bytes;  // nothing: the file is not there
};

struct OptionCase {
    const char* name;
    Host host;
    const char* arguments;
    DWORD exitCode;
    std::string command;               // as the start line names it
    std::vector<std::string> events;   // after the start line
    std::vector<std::string> changed;  // files created, deleted or changed
    std::vector<FileAfter> after;
    // Held open while the installer runs: others may read it, not write it.
    std::string held = {};
};

const OptionCase kOptionCases[] = {
    // A fresh workstation of the toolbar route.
    {"InstallAddsTheButton", Host::freshToolbar, "/install", kSuccess, "/install",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kPicture), Changed(kDocument), Changed(kCadrelIni), Message(kButtonAdded),
      Exit(0, "installed")},
     {kLauncher, kSettings, kPicture, kDocument, kCadrelIni},
     {{kDocument, kOwnOnly}, {kCadrelIni, "[Toolbar]\r\nVisible=1\r\n"}, {kSettings, std::nullopt}}},
    {"RemoveFindsNothingToRemove", Host::freshToolbar, "/remove", kSuccess, "/remove",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Message(kNothingToRemove),
      Exit(0, "nothing to remove")},
     {},
     {}},
    {"StatusSaysNotInstalled", Host::freshToolbar, "/status", kNotInstalled, "/status",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Exit(10, "not installed")},
     {},
     {}},

    // The toolbar route with the button there.
    {"InstallReplacesTheButton", Host::toolbarWithButton, "/install", kSuccess, "/install",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kPicture), Changed(kDocument), Message(kButtonAdded), Exit(0, "installed")},
     {kLauncher, kSettings, kPicture},
     {{kDocument, kOwnAndOther}}},
    {"RemoveTakesTheButtonOut", Host::toolbarWithButton, "/remove", kSuccess, "/remove",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kDocument), Message(kButtonRemoved), Exit(0, "removed")},
     {kLauncher, kSettings, kDocument},
     {{kDocument, kOtherOnly}, {kLauncher, std::nullopt}, {kPicture, "an older picture"}}},
    {"StatusSaysInstalled", Host::toolbarWithButton, "/status", kSuccess, "/status",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Exit(0, "installed")},
     {},
     {}},
    // The dialog would make the document writable as it opens.
    {"StatusLeavesAReadOnlyHiddenDocumentSo", Host::lockedDocument, "/status", kSuccess,
     "/status",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Exit(0, "installed")},
     {},
     {}},

    // A fresh workstation of the menu route.
    {"InstallAddsTheMenuItem", Host::freshMenu, "/install", kSuccess, "/install",
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Changed(kLauncher), Changed(kSettings),
      Changed(kDisplayIni), Message(kMenuItemAdded), Exit(0, "installed")},
     {kDisplayIni, kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettingsWithItem}}},
    {"RemoveFindsNoMenuItem", Host::freshMenu, "/remove", kSuccess, "/remove",
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Message(kNothingToRemove),
      Exit(0, "nothing to remove")},
     {},
     {}},
    {"StatusSaysNoMenuItem", Host::freshMenu, "/status", kNotInstalled, "/status",
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Exit(10, "not installed")},
     {},
     {}},
    {"StatusLeavesReadOnlyDisplaySettingsSo", Host::lockedMenu, "/status", kNotInstalled,
     "/status",
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Exit(10, "not installed")},
     {},
     {}},

    // The menu route with the item there.
    {"InstallReplacesTheMenuItem", Host::menuWithItem, "/install", kSuccess, "/install",
     {kMenuInfo, Note(kMenuItemPresentNote), Changed(kLauncher), Changed(kSettings),
      Changed(kDisplayIni), Message(kMenuItemAdded), Exit(0, "installed")},
     {kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettingsWithItem}}},
    {"RemoveTakesTheMenuItemOut", Host::menuWithItem, "/remove", kSuccess, "/remove",
     {kMenuInfo, Note(kMenuItemPresentNote), Changed(kLauncher), Changed(kSettings),
      Changed(kDisplayIni), Message(kMenuItemRemoved), Exit(0, "removed")},
     {kDisplayIni, kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettings}, {kLauncher, std::nullopt}}},
    {"StatusSaysMenuItemInstalled", Host::menuWithItem, "/status", kSuccess, "/status",
     {kMenuInfo, Note(kMenuItemPresentNote), Exit(0, "installed")},
     {},
     {}},

    // No host product that takes the add-on: nothing to install, nothing to
    // remove.
    {"InstallWithoutSwDir", Host::noSwDir, "/install", kNoSupportedHost, "/install",
     {Note(kNoProductNote), Exit(20, "no supported host product")},
     {},
     {}},
    {"InstallWithoutHostProgram", Host::noHostProgram, "/install", kNoSupportedHost, "/install",
     {Note(kNoProgramNote), Exit(20, "no supported host product")},
     {},
     {}},
    {"RemoveWithoutHostProgram", Host::noHostProgram, "/remove", kSuccess, "/remove",
     {Note(kNoProgramNote), Message(kNothingToRemove), Exit(0, "nothing to remove")},
     {},
     {}},
    {"StatusWithoutHostProgram", Host::noHostProgram, "/status", kNoSupportedHost, "/status",
     {Note(kNoProgramNote), Exit(20, "no supported host product")},
     {},
     {}},
    {"RemoveOnTerminalOnlySuite", Host::terminalOnly, "/remove", kSuccess, "/remove",
     {Note(kTerminalOnlyNote), Message(kNothingToRemove), Exit(0, "nothing to remove")},
     {},
     {}},
    {"StatusOnTallowmereTooOld", Host::terminalTooOld, "/status", kNoSupportedHost, "/status",
     {Note(TooOldNote("3.49")), Exit(20, "no supported host product")},
     {},
     {}},

    // A host product that takes the add-on, but the detection cannot go on:
    // whether the add-on is there cannot be told either.
    {"InstallWithoutDataDir", Host::noDataDir, "/install", kFailed, "/install",
     {kToolbarInfo, Note(kNoDataDirNote), Message(kNoDataDirNote), Exit(1603, "failed")},
     {},
     {}},
    {"RemoveWithoutDataDir", Host::noDataDir, "/remove", kFailed, "/remove",
     {kToolbarInfo, Note(kNoDataDirNote), Message(kNoDataDirNote), Exit(1603, "failed")},
     {},
     {}},
    {"StatusWithoutDataDir", Host::noDataDir, "/status", kFailed, "/status",
     {kToolbarInfo, Note(kNoDataDirNote), Message(kNoDataDirNote), Exit(1603, "failed")},
     {},
     {}},

    // Actions that fail.  The dialog would let the user press OK again
    // after closing the host; a deployment tool cannot.
    {"InstallWithTheLauncherInUse", Host::launcherInUse, "/install", kFailed, "/install",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Message(LauncherCopyFailed(ERROR_SHARING_VIOLATION)),
      Exit(1603, "failed")},
     {},
     {}},
    // Settings files the host holds open: a write that fails is a failure,
    // and no list key is left without its section.
    {"InstallWithTheDisplaySettingsHeld", Host::freshMenu, "/install", kFailed, "/install",
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Changed(kLauncher), Changed(kSettings),
      Message(SharingViolation(kDisplayIni)), Exit(1603, "failed")},
     {kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettings}},
     kDisplayIni},
    {"RemoveWithTheDisplaySettingsHeld", Host::menuWithItem, "/remove", kFailed, "/remove",
     {kMenuInfo, Note(kMenuItemPresentNote), Changed(kLauncher), Changed(kSettings),
      Message(SharingViolation(kDisplayIni)), Exit(1603, "failed")},
     {kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettingsWithItem}},
     kDisplayIni},
    {"InstallWithCadrelIniHeld", Host::hiddenToolbar, "/install", kFailed, "/install",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kPicture), Changed(kDocument), Message(SharingViolation(kCadrelIni)),
      Exit(1603, "failed")},
     {kLauncher, kSettings, kPicture, kDocument},
     {{kDocument, kOwnOnly}, {kCadrelIni, "[Toolbar]\r\nVisible=0\r\n"}},
     kCadrelIni},
    // The document goes first; the toolbar stays shown.
    // The toolbar is hidden before its document goes: the document stays,
    // and with it the button that the next remove finds.
    {"RemoveWithCadrelIniHeld", Host::ownButtonOnly, "/remove", kFailed, "/remove",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Message(SharingViolation(kCadrelIni)), Exit(1603, "failed")},
     {kLauncher, kSettings},
     {{kDocument, kOwnOnly}, {kCadrelIni, "[Toolbar]\r\nVisible=1\r\n"}},
     kCadrelIni},
    {"RemoveDeletesTheLastButtonsDocument", Host::ownButtonOnly, "/remove", kSuccess, "/remove",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kDocument), Changed(kCadrelIni), Message(kButtonRemoved), Exit(0, "removed")},
     {kLauncher, kSettings, kDocument, kCadrelIni},
     {{kDocument, std::nullopt}, {kCadrelIni, "[Toolbar]\r\nVisible=0\r\n"}}},

    // A remove that stopped after the launcher was deleted is finished.
    {"RemoveWithoutTheLauncher", Host::launcherMissing, "/remove", kSuccess, "/remove",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kSettings), Changed(kDocument),
      Message(kButtonRemoved), Exit(0, "removed")},
     {kSettings, kDocument},
     {{kDocument, kOtherOnly}}},

    // A software folder that cannot be looked at: whether a host, and the
    // add-on in it, is there cannot be told.
    {"InstallWithSwDirUnreachable", Host::unreachableSwDir, "/install", kFailed, "/install",
     {Note(kUnreachableNote), Message(kUnreachableNote), Exit(1603, "failed")},
     {},
     {}},
    {"RemoveWithSwDirUnreachable", Host::unreachableSwDir, "/remove", kFailed, "/remove",
     {Note(kUnreachableNote), Message(kUnreachableNote), Exit(1603, "failed")},
     {},
     {}},
    {"StatusWithSwDirUnreachable", Host::unreachableSwDir, "/status", kFailed, "/status",
     {Note(kUnreachableNote), Message(kUnreachableNote), Exit(1603, "failed")},
     {},
     {}},

    // The browser only an install needs is missing: the menu item that is
    // there can still be removed.
    {"InstallWithoutTheBrowser", Host::menuNoBrowser, "/install", kFailed, "/install",
     {kMenuInfo, Note(kRemoveOnlyNote), Message(kRemoveOnlyNote), Exit(1603, "failed")},
     {},
     {}},
    {"RemoveWithoutTheBrowser", Host::menuNoBrowser, "/remove", kSuccess, "/remove",
     {kMenuInfo, Note(kRemoveOnlyNote), Changed(kLauncher), Changed(kSettings),
      Changed(kDisplayIni), Message(kMenuItemRemoved), Exit(0, "removed")},
     {kDisplayIni, kLauncher, kSettings},
     {{kDisplayIni, kDisplaySettings}, {kLauncher, std::nullopt}}},
    {"StatusWithoutTheBrowser", Host::menuNoBrowser, "/status", kSuccess, "/status",
     {kMenuInfo, Note(kRemoveOnlyNote), Exit(0, "installed")},
     {},
     {}},

    // Option names in any letter case, '-' for '/'.
    {"StatusInCapitalsWithDash", Host::freshToolbar, "-STATUS", kNotInstalled, "/status",
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Exit(10, "not installed")},
     {},
     {}},
    {"RemoveInMixedCase", Host::toolbarWithButton, "/ReMoVe", kSuccess, "/remove",
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Changed(kDocument), Message(kButtonRemoved), Exit(0, "removed")},
     {kLauncher, kSettings, kDocument},
     {{kDocument, kOtherOnly}}},
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class OptionTest : public InstallerCommandLineTest,
                   public testing::WithParamInterface<OptionCase> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, OptionTest, testing::ValuesIn(kOptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             return info.param.name;
                         });

TEST_P(OptionTest, ExitCodeLinesAndFiles)
{
    const OptionCase& c = GetParam();
    if (c.host == Host::unreachableSwDir) {
        E2E_SKIP_ON_WINDOWS(kUnreachableShareOnWindows);
    }
    Prepare(c.host);
    const Snapshot before = TakeSnapshot();
    if (!c.held.empty())
        m_held = HoldAgainstWriting(c.held);

    const CommandRun run = RunInstaller(c.arguments);
    m_held.reset();

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    std::vector<std::string> expected{Start(c.command)};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(EventsOf(run), expected);

    const std::vector<std::string> changed = ChangedFiles(before, TakeSnapshot());
    EXPECT_EQ(changed, Sorted(c.changed));
    for (const FileAfter& file : c.after)
        EXPECT_EQ(ReadBytes(file.path), file.bytes) << file.path;
    ExpectShippedCopies(changed);
}

// ---------------------------------------------------------------------------
// The log file

// The log gets the lines standard output gets, after what was there.
TEST_F(InstallerCommandLineTest, LogIsAppendedWithTheLinesOfStandardOutput)
{
    Prepare(Host::freshToolbar);
    const std::string earlier = "2026-01-05T07:00:00.000+00:00 [1] exit: 0 (installed)\r\n";
    WriteBytes(kLog, earlier);

    const CommandRun run = RunInstaller("/status \"/log=" + kLog + "\"");
    EXPECT_EQ(run.exitCode, kNotInstalled);
    EXPECT_EQ(EventsOf(run), (std::vector<std::string>{Start(Logged("/status")), kToolbarInfo,
                                                       Note(ReadyNote("Cadrelle")),
                                                       Exit(10, "not installed")}));
    EXPECT_EQ(ReadBytes(kLog), earlier + run.output);
}

// Texts in the ANSI code page are written as UTF-8: a host program without
// a version, in a folder whose name has an accented letter (Windows-1252 E9),
// is named in the note.
void PrepareAccentedHostFolder()
{
    ASSERT_EQ(GetACP(), 1252u) << "the case is written for the Windows-1252 code page";
    const std::string folder = "C:\\Tessaly\\Caf\xE9\\";
    MakeFolders(folder);
    MakeHostProgram(PathFromTestProgram("recorder.exe"), folder + "cadrel.exe", std::nullopt);
    SetWinIniValue("Tallowmere", "SWDIR", folder);
}

// The note is the run's message too: /install ends with it.
std::vector<std::string> AccentedHostEvents(const std::string& command)
{
    const std::string note =
        "Note: Unable to determine the version of Cadrelle installed on your system (file "
        "\"C:\\Tessaly\\Caf\xC3\xA9\\cadrel.exe\")." + kNoAction;
    return {Start(command), "note: " + note, "message: " + note, Exit(1603, "failed")};
}

TEST_F(InstallerCommandLineTest, LogIsUtf8)
{
    PrepareAccentedHostFolder();

    const CommandRun run = RunInstaller("/install \"/log=" + kLog + "\"");
    EXPECT_EQ(run.exitCode, kFailed);
    EXPECT_EQ(EventsOf(run), AccentedHostEvents(Logged("/install")));
    EXPECT_EQ(ReadBytes(kLog), run.output);
}

// Started from a command prompt without redirection, the installer writes
// the same lines into the prompt's console.
TEST_F(InstallerCommandLineTest, WritesIntoTheConsoleOfThePrompt)
{
    PrepareAccentedHostFolder();
    const std::string shown = kLogFolder + "\\console.txt";

    const std::string from = LocalNow();
    Process prompt = Process::Start(PathFromTestProgram("console_host.exe"),
                                    "\"" + shown + "\" \"" + kInstaller + "\" /install", kSetupDir);
    EXPECT_EQ(prompt.WaitForExit(), kFailed);
    const std::string to = LocalNow();

    // One row of the screen per line; the installer is the prompt's child,
    // whose process id the first line tells.
    std::string lines;
    for (const char c : ReadBytes(shown).value_or(""))
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    lines += "\r\n";
    const size_t open = lines.find(" [");
    const DWORD processId = open == std::string::npos ? 0 : std::stoul(lines.substr(open + 2));
    EXPECT_EQ(EventsOf(lines, processId, from, to), AccentedHostEvents("/install")) << lines;
}

TEST_F(InstallerCommandLineTest, LogThatCannotBeOpenedChangesNothing)
{
    Prepare(Host::freshToolbar);
    const Snapshot before = TakeSnapshot();
    const std::string log = "C:\\e2e\\No Such Folder\\kindharbour.log";

    const CommandRun run = RunInstaller("/install \"/log=" + log + "\"");
    EXPECT_EQ(run.exitCode, kLogNotOpened);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(run.output, "The log file " + log + " cannot be opened: " +
                              SystemTextWithoutLineEnd(ERROR_PATH_NOT_FOUND) + "\r\n");
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Usage and invalid command lines: nothing changes, no log is written.

TEST_F(InstallerCommandLineTest, UsageIsPrinted)
{
    Prepare(Host::freshToolbar);
    const Snapshot before = TakeSnapshot();
    for (const char* arguments : {"/?", "-?"}) {
        const CommandRun run = RunInstaller(arguments);
        EXPECT_EQ(run.exitCode, kSuccess) << arguments;
        EXPECT_EQ(run.windows, std::vector<std::string>{}) << arguments;
        EXPECT_EQ(run.output, kUsage) << arguments;
    }
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

struct BadCommandLine {
    const char* name;
    std::string arguments;
    std::string error;
};

const BadCommandLine kBadCommandLines[] = {
    {"Unknown", "/instal", "Unknown option: /instal"},
    {"NoSlash", "install", "Unknown option: install"},
    {"TwoCommands", "/install /remove", "Options that exclude each other: /install and /remove"},
    {"CommandTwice", "/status -STATUS", "Option given twice: /status and -STATUS"},
    {"UsageWithCommand", "/install /?", "Options that exclude each other: /install and /?"},
    {"LogWithoutFile", "/install /log", "No file named: /log (write /log=FILE)"},
    {"LogWithoutCommand", "\"/log=" + kLog + "\"", "/log=" + kLog + " needs /install, /remove or /status"},
    {"TwoLogs", "/remove \"/log=" + kLog + "\" /log=C:\\e2e\\other.log",
     "Option given twice: /log=" + kLog + " and /log=C:\\e2e\\other.log"},
    {"ValueOnCommand", "/install=yes", "Unknown option: /install=yes"},
    {"LoneArgument", "/install C:\\Tessaly", "Unknown option: C:\\Tessaly"},
    {"AllUsersAlone", "/allusers", "/allusers needs /install, /remove or /status"},
    {"AllUsersWithLogOnly", "-AllUsers \"/log=" + kLog + "\"",
     "-AllUsers needs /install, /remove or /status"},
    {"AllUsersTwice", "/status /allusers /ALLUSERS", "Option given twice: /allusers and /ALLUSERS"},
};

void PrintTo(const BadCommandLine& c, std::ostream* out) { *out << c.name; }

class BadCommandLineTest : public InstallerCommandLineTest,
                           public testing::WithParamInterface<BadCommandLine> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCommandLineTest, testing::ValuesIn(kBadCommandLines),
                         [](const testing::TestParamInfo<BadCommandLine>& info) {
                             return info.param.name;
                         });

TEST_P(BadCommandLineTest, PrintsTheUsageAndChangesNothing)
{
    const BadCommandLine& c = GetParam();
    Prepare(Host::lockedDocument);
    const Snapshot before = TakeSnapshot();

    const CommandRun run = RunInstaller(c.arguments);
    EXPECT_EQ(run.exitCode, kInvalidCommandLine);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(run.output, c.error + "\r\n\r\n" + kUsage);
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
    EXPECT_FALSE(Exists(kLog));
}

// ---------------------------------------------------------------------------
// A deployment: install, check, remove, check, all into one log.

struct Deployment {
    const char* name;
    Host host;
    std::string info;
    std::string readyNote;
    std::string presentNote;
    std::vector<std::string> installed;  // the changed lines of the install
    std::string added;
    std::vector<std::string> removed;    // the changed lines of the remove
    std::string removedMessage;
    std::vector<FileAfter> after;        // at the end
};

const Deployment kDeployments[] = {
    {"ToolbarRoute", Host::freshToolbar, kToolbarInfo, Note(ReadyNote("Cadrelle")),
     Note(ButtonPresentNote("Cadrelle")),
     {Changed(kLauncher), Changed(kSettings), Changed(kPicture), Changed(kDocument),
      Changed(kCadrelIni)},
     Message(kButtonAdded),
     {Changed(kLauncher), Changed(kDocument), Changed(kCadrelIni)},
     Message(kButtonRemoved),
     // The document held only the Kindharbour button: it goes, and then
     // the custom toolbar is hidden again.  The picture stays.
     {{kDocument, std::nullopt},
      {kCadrelIni, "[Toolbar]\r\nVisible=0\r\n"},
      {kLauncher, std::nullopt},
      {kSettings, std::nullopt}}},
    {"MenuRoute", Host::freshMenu, kMenuInfo, Note(ReadyNote("Tallowmere")),
     Note(kMenuItemPresentNote), {Changed(kLauncher), Changed(kSettings), Changed(kDisplayIni)},
     Message(kMenuItemAdded), {Changed(kLauncher), Changed(kDisplayIni)}, Message(kMenuItemRemoved),
     {{kDisplayIni, kDisplaySettings}, {kLauncher, std::nullopt}, {kSettings, std::nullopt}}},
};

void PrintTo(const Deployment& c, std::ostream* out) { *out << c.name; }

class DeploymentTest : public InstallerCommandLineTest,
                       public testing::WithParamInterface<Deployment> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, DeploymentTest, testing::ValuesIn(kDeployments),
                         [](const testing::TestParamInfo<Deployment>& info) {
                             return info.param.name;
                         });

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_P(DeploymentTest, InstallStatusRemoveStatus)
{
    const Deployment& c = GetParam();
    Prepare(c.host);
    const std::string log = " \"/log=" + kLog + "\"";

    const CommandRun install = RunInstaller("/install" + log);
    const CommandRun installed = RunInstaller("/status" + log);
    const CommandRun remove = RunInstaller("/remove" + log);
    const CommandRun removed = RunInstaller("/status" + log);

    EXPECT_EQ(install.exitCode, kSuccess);
    EXPECT_EQ(EventsOf(install), Joined({{Start(Logged("/install")), c.info, c.readyNote}, c.installed,
                                         {c.added, Exit(0, "installed")}}));
    EXPECT_EQ(installed.exitCode, kSuccess);
    EXPECT_EQ(EventsOf(installed),
              (std::vector<std::string>{Start(Logged("/status")), c.info, c.presentNote, Exit(0, "installed")}));
    EXPECT_EQ(remove.exitCode, kSuccess);
    EXPECT_EQ(EventsOf(remove), Joined({{Start(Logged("/remove")), c.info, c.presentNote}, c.removed,
                                        {c.removedMessage, Exit(0, "removed")}}));
    EXPECT_EQ(removed.exitCode, kNotInstalled);
    EXPECT_EQ(EventsOf(removed), (std::vector<std::string>{Start(Logged("/status")), c.info, c.readyNote,
                                                           Exit(10, "not installed")}));
    for (const CommandRun* run : {&install, &installed, &remove, &removed})
        EXPECT_EQ(run->windows, std::vector<std::string>{});

    EXPECT_EQ(ReadBytes(kLog), install.output + installed.output + remove.output + removed.output);
    for (const FileAfter& file : c.after)
        EXPECT_EQ(ReadBytes(file.path), file.bytes) << file.path;
}

// ---------------------------------------------------------------------------
// One run at a time

const std::string kAnotherRunLine = Exit(1618, "another run of the installer is in progress");

// Every kind of run while another holds the lock: each command line ends
// with 1618 and its one log line, a second dialog says so and ends.
void ExpectEveryRunRefused()
{
    for (const char* command : {"/install", "/remove", "/status"}) {
        const CommandRun run = RunInstaller(std::string(command) + " \"/log=" + kLog + "\"");
        EXPECT_EQ(run.exitCode, kAnotherRun) << command;
        EXPECT_EQ(run.windows, std::vector<std::string>{}) << command;
        EXPECT_EQ(EventsOf(run), (std::vector<std::string>{Start(Logged(command)), kAnotherRunLine}))
            << command;
    }
    {
        Process second = Workstation::StartInstaller();
        HWND box = WaitForDialog(second, kMessageBoxCaption);
        EXPECT_EQ(ItemText(box, kMessageBoxTextId), kAlreadyRunning);
        EXPECT_EQ(FindDialog(second.Id(), kInstallerCaption), nullptr);
        Click(box, IDOK);
        EXPECT_EQ(second.WaitForExit(), kAnotherRun);
    }
}

// While the dialog is open, no other run starts: a command line ends with
// 1618, a second dialog says so and ends.  Neither changes anything, not
// even the attributes a dialog clears as it opens.
TEST_F(InstallerCommandLineTest, SecondRunsWhileTheDialogIsOpen)
{
    Prepare(Host::lockedDocument);
    Process dialog = Workstation::StartInstaller();
    const InstallerView view = WaitForInstaller(dialog);
    ASSERT_EQ(view.note, ButtonPresentNote("Cadrelle"));
    // The open dialog has made the document writable; locked again, it
    // shows whether a second run touches it.
    Lock(kDocument, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const Snapshot before = TakeSnapshot();

    ExpectEveryRunRefused();
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});

    // The lock goes with the dialog.
    Click(view.dialog, kIdCancel);
    dialog.WaitForExit();
    const CommandRun after = RunInstaller("/status");
    EXPECT_EQ(after.exitCode, kSuccess);
}

// The lock is the mutex "Local\\Vantorelle.KindharbourAddon.Run", in the
// namespace of the logon session: held by anything else of this session
// (here the test), no run starts, and nothing changes.
TEST_F(InstallerCommandLineTest, RunLockIsTheSessionsNamedMutex)
{
    Prepare(Host::lockedDocument);
    const Snapshot before = TakeSnapshot();
    HANDLE lock = CreateMutexA(nullptr, TRUE, "Local\\Vantorelle.KindharbourAddon.Run");
    ASSERT_NE(lock, nullptr) << GetLastError();
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a run left the lock";

    ExpectEveryRunRefused();
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// A command-line run holds the lock from before its first line until its
// end.  Here the first run waits on its standard output, which the test
// does not read until the second runs are done.
TEST_F(InstallerCommandLineTest, SecondRunsWhileACommandLineRunIsUnderWay)
{
    Prepare(Host::freshToolbar);
    const Snapshot before = TakeSnapshot();

    // A pipe already full: the first run's first write to it waits.
    OutputPipe pipe;
    const std::string filling(1 << 20, '#');
    std::atomic<bool> filled{false};
    std::thread filler([&] {
        DWORD written = 0;
        WriteFile(pipe.WriteEnd(), filling.data(), static_cast<DWORD>(filling.size()), &written,
                  nullptr);
        filled = true;
    });
    const std::string firstFrom = LocalNow();
    Process first = Process::Start(kInstaller, "/install \"/log=" + kLog + "\"", kSetupDir,
                                   pipe.WriteEnd());
    // The log gets each line before standard output does: once the start
    // line is in the log, the first run holds the lock and waits.
    ASSERT_TRUE(PollUntil([] { return ReadBytes(kLog).value_or("").find("] start: ") != std::string::npos; },
                          kPatience))
        << "the first run wrote no start line";
    ASSERT_FALSE(first.HasExited());

    const CommandRun second = RunInstaller("/status");
    EXPECT_EQ(second.exitCode, kAnotherRun);
    EXPECT_EQ(EventsOf(second), (std::vector<std::string>{Start("/status"), kAnotherRunLine}));
    {
        Process dialog = Workstation::StartInstaller();
        HWND box = WaitForDialog(dialog, kMessageBoxCaption);
        EXPECT_EQ(ItemText(box, kMessageBoxTextId), kAlreadyRunning);
        Click(box, IDOK);
        EXPECT_EQ(dialog.WaitForExit(), kAnotherRun);
    }
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});

    // Read on: the first run goes on and installs.
    ASSERT_TRUE(PollUntil([&] { pipe.Drain(); return filled.load(); }, kPatience));
    filler.join();
    pipe.CloseWriteEnd();
    const WindowlessRun firstRun = WatchWithoutWindows(first, pipe);
    EXPECT_EQ(firstRun.exitCode, kSuccess);
    EXPECT_EQ(firstRun.windows, std::vector<std::string>{});
    ASSERT_EQ(firstRun.output.compare(0, filling.size(), filling), 0);
    const std::string output = firstRun.output.substr(filling.size());
    const std::vector<std::string> events = EventsOf(output, first.Id(), firstFrom, LocalNow());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), Start(Logged("/install")));
    EXPECT_EQ(events.back(), Exit(0, "installed"));
    EXPECT_EQ(ReadBytes(kLog), output);
    EXPECT_EQ(ReadBytes(kDocument), kOwnOnly);
}

// ---------------------------------------------------------------------------
// /status only looks: a host saving the document at that moment

struct SavingCase {
    const char* name;
    std::string document;  // the bytes on disk
    const char* command;
    DWORD exitCode;
    std::vector<std::string> events;  // after the start line
};

const std::string kSharingViolationText =
    "A sharing violation occurred while accessing " + kDocument + "." + kNoAction;

const SavingCase kSavingCases[] = {
    {"StatusOfANarrowDocument", kOwnAndOther, "/status", kSuccess,
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Exit(0, "installed")}},
    {"StatusOfAUtf16Document", Utf16(kOwnAndOther), "/status", kSuccess,
     {kToolbarInfo, Note(ButtonPresentNote("Cadrelle")), Exit(0, "installed")}},
    // The actions read the document alone, as the dialog does.
    {"InstallWaitsForTheHost", kOwnAndOther, "/install", kFailed,
     {kToolbarInfo, Note(kSharingViolationText), Message(kSharingViolationText), Exit(1603, "failed")}},
};

void PrintTo(const SavingCase& c, std::ostream* out) { *out << c.name; }

class HostSavingTest : public InstallerCommandLineTest,
                       public testing::WithParamInterface<SavingCase> {};

INSTANTIATE_TEST_SUITE_P(CommandLine, HostSavingTest, testing::ValuesIn(kSavingCases),
                         [](const testing::TestParamInfo<SavingCase>& info) {
                             return info.param.name;
                         });

TEST_P(HostSavingTest, StatusIsNeverRefused)
{
    const SavingCase& c = GetParam();
    Prepare(Host::toolbarWithButton);
    WriteBytes(kDocument, c.document);
    const Snapshot before = TakeSnapshot();

    CommandRun run;
    {
        // Held as a host holds it while it saves: for reading and writing,
        // others allowed to read and write.
        const HeldFile saving(kDocument, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
        run = RunInstaller(c.command);
    }
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    std::vector<std::string> expected{Start(c.command)};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(EventsOf(run), expected);
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// One log for many runs at once

// Another workstation's run appending to the shared log as the installer
// does: each line locked at the same byte far past the end.  It appends
// line after line, without pause, until it is stopped.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const std::string& log)
        : m_h(CreateFileA(log.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, 0, nullptr))
    {
        if (m_h == INVALID_HANDLE_VALUE)
            Fail("cannot open " + log, true);
        m_thread = std::thread([this] { Append(); });
    }
    ~OtherWorkstation()
    {
        Stop();
        CloseHandle(m_h);
    }
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The lines it wrote, all of them.
    const std::string& Lines() const { return m_lines; }
    // Why it stopped before it was told to; empty if it did not.
    const std::string& Error() const { return m_error; }

private:
    void Append()
    {
        for (int n = 0; !m_stop; ++n) {
            const std::string line = "2026-01-05T07:00:00.000+00:00 [1] note: line " +
                                     std::to_string(n) + " of the other workstation\r\n";
            OVERLAPPED range{};
            range.OffsetHigh = 0xFFFFFFFF;
            if (!LockFileEx(m_h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)) {
                // Not thrown: an exception that leaves a thread ends the
                // whole test program, and the runs it started with it.
                m_error = "cannot lock the log (Win32 error " + std::to_string(GetLastError()) + ")";
                return;
            }
            DWORD written = 0;
            WriteFile(m_h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            UnlockFileEx(m_h, 0, 1, 0, &range);
            m_lines += line;
        }
    }

    HANDLE m_h;
    std::atomic<bool> m_stop{false};
    std::string m_lines;
    std::string m_error;
    std::thread m_thread;
};

// The lines of the log that belong to process `processId`, in order.
std::string LinesOf(const std::string& log, DWORD processId)
{
    const std::string mark = " [" + std::to_string(processId) + "] ";
    std::string lines;
    size_t begin = 0;
    while (begin < log.size()) {
        size_t end = log.find("\r\n", begin);
        end = end == std::string::npos ? log.size() : end + 2;
        if (begin + 29 <= log.size() && log.compare(begin + 29, mark.size(), mark) == 0)
            lines += log.substr(begin, end - begin);
        begin = end;
    }
    return lines;
}

// Where the lines found differ from the lines written, in a few words: the
// texts run to many thousand lines.
std::string Difference(const std::string& found, const std::string& written)
{
    if (found == written)
        return "";
    size_t at = 0;
    while (at < found.size() && at < written.size() && found[at] == written[at])
        ++at;
    const size_t line = written.rfind("\n", at);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    return Marked("written: " + written.substr(from, 120) + " | found: " + found.substr(from, 120));
}

// Runs started together append to one log, as the runs of many workstations
// do on a share, while another workstation appends its own: every line of
// each is there once, whole, in its writer's order.  Appends alone do not
// keep them apart: on a share, the writes of two machines may go to the
// same end; under Wine, even local appends of two processes can (the
// wineserver writes at the end it last saw).  Only the lock around each
// line does.  The runs share this session's run lock, so all but one end
// with 1618 after two lines: many short runs, many appends at once.
TEST_F(InstallerCommandLineTest, ConcurrentRunsLoseNoLogLine)
{
    Prepare(Host::toolbarWithButton);
    constexpr int kRounds = 4;
    constexpr int kRunsAtOnce = 5;
    std::vector<CommandRun> runs;
    OtherWorkstation other(kLog);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<CommandRun> started(kRunsAtOnce);
        std::vector<std::string> failures(kRunsAtOnce);
        std::vector<std::thread> threads;
        for (int i = 0; i < kRunsAtOnce; ++i)
            threads.emplace_back([&run = started[i], &failure = failures[i]] {
                // A failure is carried to the test's own thread: thrown out
                // of this one, it would end the test program, and leave the
                // runs it started behind.
                try {
                    run = RunInstaller("/status \"/log=" + kLog + "\"");
                } catch (const std::exception& e) {
                    failure = e.what();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const std::string& failure : failures)
            if (!failure.empty())
                ADD_FAILURE() << failure;
        if (HasFailure())
            return;
        runs.insert(runs.end(), started.begin(), started.end());
    }
    other.Stop();
    ASSERT_EQ(other.Error(), "");

    const std::string log = ReadBytes(kLog).value_or("");
    size_t total = other.Lines().size();
    EXPECT_EQ(Difference(LinesOf(log, 1), other.Lines()), "") << "the other workstation";
    for (const CommandRun& run : runs) {
        ASSERT_TRUE(run.exitCode == kSuccess || run.exitCode == kAnotherRun) << run.exitCode;
        total += run.output.size();
        EXPECT_EQ(Difference(LinesOf(log, run.processId), run.output), "")
            << "the lines of process " << run.processId;
    }
    EXPECT_EQ(log.size(), total);
}

// ---------------------------------------------------------------------------
// Ctrl+C in the console of a run

// An install run as the child of a stand-in command prompt, in whose console
// the test presses Ctrl+C.  (Wine attaches the run to the prompt's console
// although its output is the pipe.)  Its standard output is a pipe of
// `pipeRoom` bytes (0: the system's choice).
class PromptedInstall {
public:
    explicit PromptedInstall(DWORD pipeRoom)
        : m_pipe(pipeRoom),
          m_event("e2e-ctrl-c-" + std::to_string(GetCurrentProcessId())),
          m_press(CreateEventA(nullptr, FALSE, FALSE, m_event.c_str())),
          m_sent(CreateEventA(nullptr, FALSE, FALSE, (m_event + "-sent").c_str())),
          m_from(LocalNow()),
          m_prompt(Process::Start(PathFromTestProgram("console_host.exe"),
                                  "/break-on=" + m_event + " \"" + kLogFolder +
                                      "\\console.txt\" \"" + kInstaller + "\" /install \"/log=" +
                                      kLog + "\"",
                                  kSetupDir, m_pipe.WriteEnd()))
    {
        m_pipe.CloseWriteEnd();
    }
    ~PromptedInstall()
    {
        CloseHandle(m_press);
        CloseHandle(m_sent);
    }
    PromptedInstall(const PromptedInstall&) = delete;
    PromptedInstall& operator=(const PromptedInstall&) = delete;

    const Process& Prompt() const { return m_prompt; }

    // Presses Ctrl+C in the prompt's console; false when the prompt did not.
    bool PressCtrlC()
    {
        SetEvent(m_press);
        return WaitForSingleObject(m_sent, static_cast<DWORD>(kPatience.count())) == WAIT_OBJECT_0;
    }

    // Reads the pipe to its end and gives the run's exit code.
    DWORD Finish()
    {
        EXPECT_TRUE(PollUntil([&] { return !m_pipe.Drain(); }, kPatience)) << "the pipe did not end";
        return m_prompt.WaitForExit();
    }

    // The events of the run's standard output, or of its log; the process
    // id is the one its log names.
    std::vector<std::string> OutputEvents() const { return EventsOf(m_pipe.Text(), ProcessId(), m_from, LocalNow()); }
    std::vector<std::string> LogEvents() const { return EventsOf(Log(), ProcessId(), m_from, LocalNow()); }
    const std::string& Output() const { return m_pipe.Text(); }
    static std::string Log() { return ReadBytes(kLog).value_or(""); }

private:
    static DWORD ProcessId()
    {
        const std::string log = Log();
        const size_t open = log.find(" [");
        return open == std::string::npos ? 0 : std::stoul(log.substr(open + 2));
    }

    OutputPipe m_pipe;
    std::string m_event;
    HANDLE m_press;
    HANDLE m_sent;
    std::string m_from;
    Process m_prompt;
};

// The prompt's Ctrl+C reaches the installer only where the system attaches
// it to the prompt's console although its output is a pipe, as Wine does.
const char kCtrlCOnWindows[] =
    "Windows attaches a GUI program whose output is redirected to no console, so the prompt's "
    "Ctrl+C does not reach the installer";

// Nothing changed yet: the run ends at once, as any console program.  The
// run waits to write its start line into a pipe that holds a single byte,
// before it has done anything.
TEST_F(InstallerCommandLineTest, CtrlCBeforeTheActionEndsTheRun)
{
    E2E_SKIP_ON_WINDOWS(kCtrlCOnWindows);
    Prepare(Host::freshToolbar);
    const Snapshot before = TakeSnapshot();

    PromptedInstall install(1);
    // The log gets each line before standard output does: the start line is
    // in the log once the run waits.
    ASSERT_TRUE(PollUntil([] { return PromptedInstall::Log().find('\n') != std::string::npos; },
                          kPatience))
        << "the run wrote no start line";
    Sleep(200);
    ASSERT_FALSE(install.Prompt().HasExited());
    ASSERT_TRUE(install.PressCtrlC()) << "Ctrl+C was not pressed";
    // Time for the run to end by the Ctrl+C before the test reads the pipe
    // and lets the run go on.
    PollUntil([&] { return install.Prompt().HasExited(); }, Patience(Duration(2000)));

    EXPECT_EQ(install.Finish(), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_EQ(install.LogEvents(), std::vector<std::string>{Start(Logged("/install"))});
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// Once the action has begun the run goes on to its end: Ctrl+C pressed
// while a virus scanner holds the new document's temporary file, so that the
// installer is in the middle of its rewrite, is ignored, and the run ends
// with its own exit code and a whole document.
TEST_F(InstallerCommandLineTest, CtrlCDuringTheActionIsIgnored)
{
    E2E_SKIP_ON_WINDOWS(kCtrlCOnWindows);
    // A document large enough for the scanner to find the temporary file
    // while it is written.
    const std::string comment = "\t<!-- " + std::string(1 << 20, '=') + " -->\n";
    const std::string original = Crlf(Document(kFaresButton, comment));
    const std::string installed = Crlf(Document(kFaresButton + kOwnButton, comment));
    // The scanner may come too late, after the installer's ReplaceFile: the
    // case is then tried afresh.
    for (Tries tries; tries.Next();) {
        SetUp();
        Prepare(Host::freshToolbar);
        WriteBytes(kDocument, original);
        const Snapshot before = TakeSnapshot();

        // Held for less than the installer waits for a held file (about a
        // second), long enough for the prompt to press Ctrl+C.  Watched for
        // from before the run starts, which takes several seconds under
        // emulation (the 32-bit programs).
        const Duration watch{60000};
        VirusScanner scanner(installed.size(), 700, watch);
        PromptedInstall install(0);
        PollUntil([&] { return scanner.Holding() || install.Prompt().HasExited(); }, watch);
        const bool pressedWhileHeld = scanner.Holding() && install.PressCtrlC() && scanner.Holding();
        const DWORD exitCode = install.Finish();
        if (!pressedWhileHeld && !tries.Last())
            continue;

        ASSERT_TRUE(pressedWhileHeld) << "Ctrl+C never came while the scanner held the new file";
        EXPECT_EQ(exitCode, kSuccess) << "try " << tries.Number();
        EXPECT_EQ(install.OutputEvents(),
                  (std::vector<std::string>{Start(Logged("/install")), kToolbarInfo, Note(ReadyNote("Cadrelle")),
                                            Changed(kLauncher), Changed(kSettings), Changed(kPicture),
                                            Changed(kDocument), Changed(kCadrelIni), Message(kButtonAdded),
                                            Exit(0, "installed")}));
        EXPECT_EQ(PromptedInstall::Log(), install.Output());
        EXPECT_EQ(ReadBytes(kDocument), installed);
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
        EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
                  Sorted({kLauncher, kSettings, kPicture, kDocument, kCadrelIni}));
        return;
    }
}

// ---------------------------------------------------------------------------
// An error nothing in the run expected

// A run that meets an error its code does not handle (here: out of memory,
// in the detection, before the product line is shown) shows no window
// either, and ends as failed, saying so.  A 32-bit
// installer runs out of memory reading a narrow toolbar document larger
// than its address space allows; the file is sparse, so it costs no disk
// (Linux files are; an NTFS file only once marked so, or the system would
// allocate and zero the whole 1.2 GB).
// The 64-bit installer would read it whole: the case is for the 32-bit
// programs, the shipped ones.
TEST_F(InstallerCommandLineTest, OutOfMemoryShowsNoWindowAndFails)
{
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "only the 32-bit installer runs out of memory on this document";
    Prepare(Host::toolbarWithButton);
    {
        HANDLE file = CreateFileA(kDocument.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        const bool sparse = DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                                            &returned, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 1200LL << 20;
        const bool sized = sparse && SetFilePointerEx(file, size, nullptr, FILE_BEGIN) &&
                           SetEndOfFile(file);
        CloseHandle(file);
        ASSERT_TRUE(sized);
    }

    const CommandRun run = RunInstaller("/status \"/log=" + kLog + "\"");
    DeleteIfAny(kDocument);
    EXPECT_EQ(run.exitCode, kFailed);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(EventsOf(run),
              (std::vector<std::string>{
                  Start(Logged("/status")),
                  Event("error", "The run stopped on an unexpected error (std::bad_alloc).  Files "
                                 "it had changed by then are not listed."),
                  Exit(1603, "failed")}));
    EXPECT_EQ(ReadBytes(kLog), run.output);
}

// ---------------------------------------------------------------------------
// A log held by another writer

// Another program holds the shared log open to append to it, and lets others
// write it but not read it (a logging agent, a run of an older installer).
class LogWriter {
public:
    explicit LogWriter(const std::string& log, const std::string& line)
        : m_h(CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                          nullptr))
    {
        DWORD written = 0;
        if (m_h == INVALID_HANDLE_VALUE ||
            !WriteFile(m_h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            Fail("cannot write " + log, true);
    }
    ~LogWriter() { Close(); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h;
};

// The run cannot open the log for reading beside such a writer; it appends
// to it all the same (without the lock around each line where the file
// system gives none to an append-only handle), and ends with its own code.
TEST_F(InstallerCommandLineTest, LogHeldByAWriterThatDeniesReadingIsAppendedTo)
{
    Prepare(Host::freshToolbar);
    const std::string earlier = "2026-01-05T07:00:00.000+00:00 [1] exit: 0 (installed)\r\n";
    LogWriter writer(kLog, earlier);

    const CommandRun run = RunInstaller("/status \"/log=" + kLog + "\"");
    writer.Close();
    EXPECT_EQ(run.exitCode, kNotInstalled) << run.output;
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(EventsOf(run), (std::vector<std::string>{Start(Logged("/status")), kToolbarInfo,
                                                       Note(ReadyNote("Cadrelle")),
                                                       Exit(10, "not installed")}));
    EXPECT_EQ(ReadBytes(kLog), earlier + run.output);
}

// ---------------------------------------------------------------------------
// A logon script that runs /install at every logon, on a UTF-16 document
//
// The layout of a UTF-16 document is the XML parser's, and is not stated
// here; what is: repeated runs converge.  A second /install leaves the
// document byte for byte as the first left it, and an install followed by a
// remove gives the same bytes every time.  The document stays UTF-16, with
// the other buttons as they were and in their order.

const std::string kNotesButton =
    Button("C:\\Apps\\notes.bmp", "C:\\Apps\\notes.exe", "Notes", "/new");

// UTF-16LE code units of ASCII text, without the byte order mark: what a
// UTF-16 document holds where it holds that text.
std::string Utf16Units(const std::string& ascii) { return Utf16(ascii).substr(2); }

struct Utf16Case {
    const char* name;
    std::string document;           // the host's, with CR LF line ends
    std::vector<std::string> buttons;  // in the document after an install, in order
};

void PrintTo(const Utf16Case& c, std::ostream* out) { *out << c.name; }

const Utf16Case kUtf16Cases[] = {
    {"OtherButtons", Utf16(Crlf(Document(kFaresButton + kNotesButton))),
     {kFaresButton, kNotesButton, kOwnButton}},
    {"OwnBetweenOthers", Utf16(Crlf(Document(kFaresButton + kOwnButton + kNotesButton))),
     {kFaresButton, kOwnButton, kNotesButton}},
};

class Utf16LogonScriptTest : public InstallerCommandLineTest,
                             public testing::WithParamInterface<Utf16Case> {
protected:
    void SetUp() override
    {
        InstallerCommandLineTest::SetUp();
        Prepare(Host::freshToolbar);
        WriteBytes(kDocument, GetParam().document);
    }

    // Runs the installer; the document's bytes afterwards.
    static std::string Run(const std::string& command)
    {
        const CommandRun run = RunInstaller(command);
        EXPECT_EQ(run.exitCode, kSuccess) << command << "\n" << run.output;
        return ReadBytes(kDocument).value_or("(no document)");
    }

    // A UTF-16 document holding these buttons, each as it was (line ends
    // CR LF), in this order, and the Kindharbour button only among them.
    static void ExpectButtons(const std::string& document, const std::vector<std::string>& buttons)
    {
        EXPECT_EQ(document.compare(0, 2, "\xFF\xFE"), 0) << "not UTF-16";
        size_t at = 0;
        for (const std::string& button : buttons) {
            at = document.find(Utf16Units(Crlf(button)), at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << button;
        }
        const std::string toolTip = Utf16Units("<ToolTip><![CDATA[Kindharbour]]></ToolTip>");
        const size_t own = document.find(toolTip);
        const bool listed = std::count(buttons.begin(), buttons.end(), kOwnButton) != 0;
        EXPECT_EQ(own != std::string::npos, listed);
        if (listed) {
            EXPECT_EQ(document.find(toolTip, own + 1), std::string::npos)
                << "the Kindharbour button more than once";
        } else {
            EXPECT_EQ(document.find(Utf16Units("Kindharbour")), std::string::npos);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(CommandLine, Utf16LogonScriptTest, testing::ValuesIn(kUtf16Cases),
                         [](const testing::TestParamInfo<Utf16Case>& info) {
                             return info.param.name;
                         });

TEST_P(Utf16LogonScriptTest, FourInstallsLeaveTheDocumentAsTheFirstLeftIt)
{
    const std::string first = Run("/install");
    ExpectButtons(first, GetParam().buttons);
    for (int n = 2; n <= 4; ++n)
        EXPECT_EQ(Run("/install"), first) << "install " << n;
}

// Every remove leaves the same bytes, and every install after a remove the
// same bytes (the button then goes in after the others).
TEST_P(Utf16LogonScriptTest, InstallAndRemoveGiveTheSameBytesEveryTime)
{
    std::vector<std::string> others = GetParam().buttons;
    others.erase(std::find(others.begin(), others.end(), kOwnButton));
    std::vector<std::string> reinstalled = others;
    reinstalled.push_back(kOwnButton);

    ExpectButtons(Run("/install"), GetParam().buttons);
    const std::string removed = Run("/remove");
    ExpectButtons(removed, others);
    const std::string installed = Run("/install");
    ExpectButtons(installed, reinstalled);

    EXPECT_EQ(Run("/remove"), removed) << "the second remove";
    EXPECT_EQ(Run("/install"), installed) << "the third install";
}

}  // namespace
