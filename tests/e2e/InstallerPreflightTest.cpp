// An install that cannot go through to its end changes nothing, and /status
// says so beforehand.  Each workstation below has one obstacle that can be
// seen without changing anything; each case runs /status, then /install,
// then /status again, and compares every file under C:\Tessaly before and
// after: /status must not promise an install (10) that then fails, and the
// failed install must leave no half of itself behind for the next run.
//
// The document whose attributes cannot be cleared needs the Linux side, so
// the program runs under locked-attributes.sh, in two stages per case:
//
//   KH_LOCK_STAGE=prepare  lays the workstation out and lists the files to
//                          lock (none for most cases) in C:\e2e\lock.txt
//   KH_LOCK_STAGE=check    runs the installer and checks what it did
//   KH_LOCK_STAGE=unlocked (only for a case whose prepare stage asked for it)
//                          goes on once the files are unlocked again
//
// Run without KH_LOCK_STAGE, a case does both at once; one that needs a
// locked file locks it itself on Windows (an entry that denies everyone the
// right to write its attributes), and is skipped under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AccessControl.h"
#include "ExpectedTexts.h"
#include "Files.h"
#include "LogEvents.h"
#include "Platform.h"
#include "Profile.h"
#include "Snapshot.h"
#include "ToolbarDocuments.h"
#include "Wait.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const char kLockList[] = "C:\\e2e\\lock.txt";
// Written by a case's prepare stage that goes on once the files are
// unlocked again (KH_LOCK_STAGE=unlocked).
const char kThenUnlocked[] = "C:\\e2e\\then-unlocked.txt";

const std::string kInstaller = std::string(kSetupDir) + "\\KindharbourAddon.exe";
const std::string kDocument = Workstation::ToolbarDocument();
const std::string kLauncher = Workstation::Launcher();
const std::string kPicture = Workstation::Picture();
const std::string kArtwork = std::string(kSwDir) + "Content\\Toolbar Artwork";

const std::string kEmptyToolbar = "<CadrelleToolbar>\r\n\t<Buttons>\r\n\t</Buttons>\r\n</CadrelleToolbar>";
const std::string kToolbarWithOwnButton = Crlf(Document(kOwnButton));

const std::string kInfo = Info("Cadrelle 3.10.0.0");
const std::string kReady = Note(ReadyNote("Cadrelle"));
const std::string kFailed = Exit(1603, "failed");

std::string LockedText(const std::string& path)
{
    return "The file " + path + " is read-only or hidden and the attributes cannot be changed." +
           kNoAction;
}

std::string InvalidPath(const std::string& path) { return path + " contains an invalid path."; }

std::string PackageFileMissing(const std::string& file)
{
    return "Unable to find " + file + " in " + kSetupDir +
           ".  Keep KindHarb.exe and Kindharbour.bmp in the folder of KindharbourAddon.exe, then "
           "run it again." + kNoAction;
}

std::string DriveText(const std::string& drive, const std::string& key)
{
    return "The drive " + drive + " of " + key + " in WIN.INI does not exist or is not connected." +
           kNoAction;
}

std::string Stage()
{
    const char* stage = std::getenv("KH_LOCK_STAGE");
    return stage ? stage : "";
}

// The prepare stage's list for locked-attributes.sh: the file to lock, or
// none where the case needs nothing of the Linux side.
void ListForTheLinuxSide(const std::string& locked)
{
    MakeFolders("C:\\e2e");
    WriteBytes(kLockList, locked.empty() ? "" : locked + "\n");
}

// ---------------------------------------------------------------------------
// A run of the installer's command line, and the events of its lines:
// "<local time><offset> [<process id>] <event>: <text>" CR LF, the start
// line left out.

struct CommandRun {
    DWORD exitCode = 0;
    std::vector<std::string> events;
};

CommandRun RunInstaller(const std::string& command)
{
    const WindowlessRun run = RunWithoutWindows(kInstaller, command, kSetupDir);
    EXPECT_TRUE(run.windows.empty()) << command << " showed a window";
    CommandRun result;
    result.exitCode = run.exitCode;
    const std::string process = " [" + std::to_string(run.processId) + "] ";
    size_t begin = 0;
    while (begin < run.output.size()) {
        const size_t end = run.output.find("\r\n", begin);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << run.output.substr(begin);
            break;
        }
        const std::string line = run.output.substr(begin, end - begin);
        begin = end + 2;
        const size_t at = line.find(process);
        if (at == std::string::npos) {
            ADD_FAILURE() << "not a line of process " << run.processId << ": " << line;
            continue;
        }
        result.events.push_back(line.substr(at + process.size()));
    }
    if (!result.events.empty() && result.events.front() == Start(command))
        result.events.erase(result.events.begin());
    else
        ADD_FAILURE() << command << " did not start with its start line";
    return result;
}

// ---------------------------------------------------------------------------
// The workstations

// A drive letter no drive has here, "Q:" where it is free: on a machine
// with Q: mapped, that drive would be looked at.
std::string UnmappedDrive()
{
    const DWORD drives = GetLogicalDrives();
    for (const char letter : std::string("QRSTUVWXYZPONMLKJIHGFED")) {
        if (!(drives & (1u << (letter - 'A'))))
            return std::string(1, letter) + ":";
    }
    return "Q:";
}
const std::string kUnmappedDrive = UnmappedDrive();

enum class Obstacle {
    artworkFolderMissing,     // no Content\Toolbar Artwork under SWDIR
    noButtonsEndTag,          // a document without </Buttons>
    lockedDocument,           // a read-only document whose attributes cannot be cleared
    documentFolderMissing,    // cadrel.ini's Path names a folder that is not there
    mixedSeparatorsFolderMissing,  // the same, spelt with "\" and "/"
    cadrelIniUnwritable,      // cadrel.ini, with Visible=0, refuses every write
    dataDirWithoutBackslash,  // DATADIR=C:\Tessaly\Data
    userWithoutFolder,        // username=agent7, no USERS\agent7 under DATADIR
    packageWithoutPicture,    // no Kindharbour.bmp beside the installer
    packageWithoutLauncher,   // no KindHarb.exe beside the installer
    menuPackageWithoutLauncher,  // the same on the menu route
    unmappedSwDrive,          // SWDIR on kUnmappedDrive
    unmappedDataDrive,        // DATADIR on kUnmappedDrive
};

// Lays the workstation out; gives the file to lock, if any.
std::string LayOut(Obstacle obstacle)
{
    Workstation workstation;
    workstation.Reset();
    if (obstacle == Obstacle::menuPackageWithoutLauncher) {
        workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        WriteBytes(Workstation::DisplayIni(), "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n");
        DeleteIfAny(std::string(kSetupDir) + "\\KindHarb.exe");
        return "";
    }
    workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    // An earlier install's launcher settings: an install deletes them first.
    WriteBytes(Workstation::LauncherSettings(), "[Settings]\r\nUrl=https://example.org/old\r\n");
    switch (obstacle) {
    case Obstacle::artworkFolderMissing:
        DeleteTree(kArtwork);
        break;
    case Obstacle::noButtonsEndTag:
        WriteBytes(kDocument, "<CadrelleToolbar>\r\n\t<Buttons>\r\n</CadrelleToolbar>");
        break;
    case Obstacle::lockedDocument:
        WriteBytes(kDocument, kEmptyToolbar);
        SetAttributes(kDocument, FILE_ATTRIBUTE_READONLY);
        return kDocument;
    case Obstacle::documentFolderMissing:
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", "C:\\Tessaly\\Bars\\CAToolbar.xml");
        break;
    case Obstacle::mixedSeparatorsFolderMissing:
        // C:\Tessaly\ is there: a cut at the last backslash only would
        // take that for the document's folder.
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", "C:\\Tessaly\\Bars/CAToolbar.xml");
        break;
    case Obstacle::cadrelIniUnwritable:
        WriteBytes(Workstation::CadrelIni(), "[Toolbar]\r\nVisible=0\r\n");
        return Workstation::CadrelIni();
    case Obstacle::dataDirWithoutBackslash:
        SetWinIniValue("Tallowmere", "DATADIR", "C:\\Tessaly\\Data");
        break;
    case Obstacle::userWithoutFolder:
        SetWinIniValue("Tallowmere", "username", "agent7");
        break;
    case Obstacle::packageWithoutPicture:
        DeleteIfAny(std::string(kSetupDir) + "\\Kindharbour.bmp");
        break;
    case Obstacle::packageWithoutLauncher:
        DeleteIfAny(std::string(kSetupDir) + "\\KindHarb.exe");
        break;
    case Obstacle::unmappedSwDrive:
        SetWinIniValue("Tallowmere", "SWDIR", kUnmappedDrive + "\\SW\\");
        break;
    case Obstacle::unmappedDataDrive:
        SetWinIniValue("Tallowmere", "DATADIR", kUnmappedDrive + "\\Data\\");
        break;
    case Obstacle::menuPackageWithoutLauncher:
        break;
    }
    return "";
}

struct PreflightCase {
    const char* name;
    Obstacle obstacle;
    // The events of /status (both times) and of /install, after the start
    // line; both end with 1603, "failed".
    std::vector<std::string> status;
    std::vector<std::string> install;
};

void PrintTo(const PreflightCase& c, std::ostream* out) { *out << c.name; }

// The install meets the obstacle in its checks: /status tells its message.
PreflightCase Checked(const char* name, Obstacle obstacle, const std::string& message,
                      const std::string& info = kInfo, const std::string& note = kReady)
{
    const std::vector<std::string> events = {info, note, Message(message), kFailed};
    return {name, obstacle, events, events};
}

const PreflightCase kCases[] = {
    Checked("ArtworkFolderMissing", Obstacle::artworkFolderMissing,
            "Unable to replace the button image due to an error:\r\t" + SystemText(ERROR_PATH_NOT_FOUND)),
    Checked("DocumentWithoutButtonsEndTag", Obstacle::noButtonsEndTag,
            "Unable to parse " + kDocument + " - </Buttons> tag not found." + kNoAction),
    // The window (and /install) would clear the attributes as it opens,
    // and stops there; /status only looks.
    {"DocumentAttributesLocked", Obstacle::lockedDocument,
     {kInfo, kReady, Message(LockedText(kDocument)), kFailed},
     {kInfo, Note(LockedText(kDocument)), Message(LockedText(kDocument)), kFailed}},
    Checked("DocumentFolderMissing", Obstacle::documentFolderMissing,
            InvalidPath("C:\\Tessaly\\Bars\\CAToolbar.xml")),
    Checked("DocumentFolderMissingMixedSeparators", Obstacle::mixedSeparatorsFolderMissing,
            InvalidPath("C:\\Tessaly\\Bars/CAToolbar.xml")),
    Checked("DataDirWithoutBackslash", Obstacle::dataDirWithoutBackslash,
            InvalidPath("C:\\Tessaly\\DataWSTN\\cadrel.ini")),
    Checked("UserWithoutFolder", Obstacle::userWithoutFolder,
            InvalidPath(std::string(kDataDir) + "USERS\\agent7\\cadrel.ini")),
    Checked("PackageWithoutPicture", Obstacle::packageWithoutPicture,
            PackageFileMissing("Kindharbour.bmp")),
    Checked("PackageWithoutLauncher", Obstacle::packageWithoutLauncher,
            PackageFileMissing("KindHarb.exe")),
    Checked("MenuPackageWithoutLauncher", Obstacle::menuPackageWithoutLauncher,
            PackageFileMissing("KindHarb.exe"), Info("Tallowmere 3.60"),
            Note(ReadyNote("Tallowmere"))),
    // Nothing can be looked at on a drive that is not there: no "no host".
    {"SwDirOnUnmappedDrive", Obstacle::unmappedSwDrive,
     {Note(DriveText(kUnmappedDrive, "SWDIR")), Message(DriveText(kUnmappedDrive, "SWDIR")), kFailed},
     {Note(DriveText(kUnmappedDrive, "SWDIR")), Message(DriveText(kUnmappedDrive, "SWDIR")), kFailed}},
    {"DataDirOnUnmappedDrive", Obstacle::unmappedDataDrive,
     {kInfo, Note(DriveText(kUnmappedDrive, "DATADIR")), Message(DriveText(kUnmappedDrive, "DATADIR")), kFailed},
     {kInfo, Note(DriveText(kUnmappedDrive, "DATADIR")), Message(DriveText(kUnmappedDrive, "DATADIR")), kFailed}},
};

class PreflightTest : public testing::TestWithParam<PreflightCase> {};

INSTANTIATE_TEST_SUITE_P(Preflight, PreflightTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PreflightCase>& info) {
                             return info.param.name;
                         });

TEST_P(PreflightTest, StatusPredictsTheFailedInstallAndNothingChanges)
{
    const PreflightCase& c = GetParam();
    AccessEntries lock;  // the Windows form of the lock
    if (Stage() != "check") {
        const std::string locked = LayOut(c.obstacle);
        if (Stage() == "prepare") {
            ListForTheLinuxSide(locked);
            return;
        }
        if (!locked.empty()) {
            E2E_SKIP_UNDER_WINE(kLockedFileUnderWine);
            lock.Deny(locked, FILE_WRITE_ATTRIBUTES);
        }
    }

    const Snapshot before = TakeSnapshot();
    for (const char* command : {"/status", "/install", "/status"}) {
        SCOPED_TRACE(command);
        const CommandRun run = RunInstaller(command);
        EXPECT_EQ(run.exitCode, 1603u);
        EXPECT_EQ(run.events, std::string(command) == "/install" ? c.install : c.status);
        EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
    }
}

// The button is there, but the add-on does not work: its launcher is
// missing, or the user's custom toolbar is hidden (Visible=0, which only
// the install's last step sets).  /status says "not installed", and an
// install completes it.

struct IncompleteCase {
    const char* name;
    bool launcher;        // KindHarb.exe is in SWDIR
    const char* visible;  // cadrel.ini's Visible
    std::vector<std::string> changedByInstall;
};

void PrintTo(const IncompleteCase& c, std::ostream* out) { *out << c.name; }

const IncompleteCase kIncompleteCases[] = {
    {"LauncherMissing", false, "1", {kLauncher, kPicture, kDocument}},
    {"ToolbarHidden", true, "0", {kLauncher, kPicture, kDocument, Workstation::CadrelIni()}},
};

class IncompleteTest : public testing::TestWithParam<IncompleteCase> {};

INSTANTIATE_TEST_SUITE_P(Preflight, IncompleteTest, testing::ValuesIn(kIncompleteCases),
                         [](const testing::TestParamInfo<IncompleteCase>& info) {
                             return info.param.name;
                         });

TEST_P(IncompleteTest, StatusSaysNotInstalledAndInstallCompletesIt)
{
    const IncompleteCase& c = GetParam();
    if (Stage() == "prepare") {
        ListForTheLinuxSide("");
        return;
    }
    Workstation workstation;
    workstation.Reset();
    workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    if (c.launcher)
        WriteBytes(kLauncher, "an older KindHarb.exe");
    WriteBytes(kPicture, "an older picture");
    WriteBytes(kDocument, kToolbarWithOwnButton);
    SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", c.visible);
    const std::string present = Note(ButtonPresentNote("Cadrelle"));

    CommandRun run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 10u);
    EXPECT_EQ(run.events, (std::vector<std::string>{kInfo, present, Exit(10, "not installed")}));

    run = RunInstaller("/install");
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> events = {kInfo, present};
    for (const std::string& file : c.changedByInstall)
        events.push_back(Changed(file));
    events.push_back(Message(kButtonAdded));
    events.push_back(Exit(0, "installed"));
    EXPECT_EQ(run.events, events);
    EXPECT_EQ(ReadBytes(kLauncher), ReadBytes(Workstation::BuiltLauncher()));
    EXPECT_EQ(ReadBytes(kPicture), ReadBytes(Workstation::ShippedPicture()));
    EXPECT_EQ(ReadBytes(kDocument), kToolbarWithOwnButton);
    EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Visible"), "1");

    run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.events, (std::vector<std::string>{kInfo, present, Exit(0, "installed")}));
}

// The install's last write, Visible in the user's cadrel.ini, is tried
// before its first change: with cadrel.ini refusing writes, /status and
// /install say so and nothing changes; once it takes writes again, the
// install completes.  Under Wine, as root, only an immutable file
// (chattr +i) refuses a write, so the case runs in three stages under
// locked-attributes.sh: prepare, check (locked), unlocked.  On Windows it
// denies everyone the right to write the file, and takes the entry away.

const char kCadrelIniUnderWine[] =
    "needs a cadrel.ini that refuses writes: under Wine, run as root, only locked-attributes.sh "
    "makes one (chattr +i)";

TEST(CadrelIniTest, UnwritableStopsTheInstallBeforeItsFirstChange)
{
    const std::string cadrelIni = Workstation::CadrelIni();
    AccessEntries lock;  // the Windows form of the lock
    if (Stage() == "prepare") {
        const std::string locked = LayOut(Obstacle::cadrelIniUnwritable);
        ListForTheLinuxSide(locked);
        WriteBytes(kThenUnlocked, "");
        return;
    }
    if (Stage().empty()) {
        E2E_SKIP_UNDER_WINE(kCadrelIniUnderWine);
        lock.Deny(LayOut(Obstacle::cadrelIniUnwritable), FILE_WRITE_DATA | FILE_APPEND_DATA);
    }

    if (Stage() != "unlocked") {
        const std::vector<std::string> refused = {
            kInfo, kReady, Message("Access to " + cadrelIni + " was denied."), kFailed};
        const Snapshot before = TakeSnapshot();
        for (const char* command : {"/status", "/install", "/status"}) {
            SCOPED_TRACE(command);
            const CommandRun run = RunInstaller(command);
            EXPECT_EQ(run.exitCode, 1603u);
            EXPECT_EQ(run.events, refused);
            EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
        }
        if (!Stage().empty())
            return;
        lock.Restore();
    }

    CommandRun run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 10u);
    EXPECT_EQ(run.events, (std::vector<std::string>{kInfo, kReady, Exit(10, "not installed")}));
    run = RunInstaller("/install");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.events,
              (std::vector<std::string>{kInfo, kReady, Changed(kLauncher),
                                        Changed(Workstation::LauncherSettings()), Changed(kPicture),
                                        Changed(kDocument), Changed(cadrelIni),
                                        Message(kButtonAdded), Exit(0, "installed")}));
    EXPECT_EQ(ReadBytes(kDocument), kFirstInstallDocument);
    EXPECT_EQ(ReadBytes(cadrelIni), "[Toolbar]\r\nVisible=1\r\n");
    run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.events, (std::vector<std::string>{kInfo, Note(ButtonPresentNote("Cadrelle")),
                                                    Exit(0, "installed")}));
}

// A Path spelt with slashes names the same document as with backslashes:
// in a folder that is there, it is no invalid path.

struct SlashPathCase {
    const char* name;
    std::optional<std::string> before;  // the document; nothing: none yet
    std::string after;
};

void PrintTo(const SlashPathCase& c, std::ostream* out) { *out << c.name; }

const SlashPathCase kSlashPathCases[] = {
    {"NewDocument", std::nullopt, kFirstInstallDocument},
    {"ExistingDocument", kOtherOnly, Crlf(Document(kFaresButton + kOwnButton))},
};

class SlashPathTest : public testing::TestWithParam<SlashPathCase> {};

INSTANTIATE_TEST_SUITE_P(Preflight, SlashPathTest, testing::ValuesIn(kSlashPathCases),
                         [](const testing::TestParamInfo<SlashPathCase>& info) {
                             return info.param.name;
                         });

TEST_P(SlashPathTest, IsTheDocumentInItsFolder)
{
    const SlashPathCase& c = GetParam();
    if (Stage() == "prepare") {
        ListForTheLinuxSide("");
        return;
    }
    const std::string path = "C:/Tessaly/Bars/CAToolbar.xml";
    const std::string document = "C:\\Tessaly\\Bars\\CAToolbar.xml";
    Workstation workstation;
    workstation.Reset();
    workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    MakeFolders("C:\\Tessaly\\Bars");
    if (c.before)
        WriteBytes(document, *c.before);
    SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", path);

    CommandRun run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 10u);
    EXPECT_EQ(run.events, (std::vector<std::string>{kInfo, kReady, Exit(10, "not installed")}));
    run = RunInstaller("/install");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.events,
              (std::vector<std::string>{kInfo, kReady, Changed(kLauncher), Changed(kPicture),
                                        Changed(path), Changed(Workstation::CadrelIni()),
                                        Message(kButtonAdded), Exit(0, "installed")}));
    EXPECT_EQ(ReadBytes(document), c.after);
    EXPECT_EQ(Names("C:\\Tessaly\\Bars\\", "*"), std::vector<std::string>{"CAToolbar.xml"});
    run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 0u);
}

// /status only looks: a read-only document or display settings file, which
// an install would make writable, keeps its attributes and its change time
// (a look that set the attributes, even to what they were, would move it).

// The time of the file's last change of any kind, attributes included.
LARGE_INTEGER ChangeTime(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILE_BASIC_INFO info{};
    const bool read = file != INVALID_HANDLE_VALUE &&
                      GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!read)
        Fail("cannot read the change time of " + path, true);
    return info.ChangeTime;
}

struct ReadOnlyLookCase {
    const char* name;
    bool menu;
    DWORD attributes;
};

void PrintTo(const ReadOnlyLookCase& c, std::ostream* out) { *out << c.name; }

const ReadOnlyLookCase kReadOnlyLookCases[] = {
    {"Document", false, FILE_ATTRIBUTE_READONLY},
    {"HiddenDocument", false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    {"DisplaySettings", true, FILE_ATTRIBUTE_READONLY},
};

class ReadOnlyLookTest : public testing::TestWithParam<ReadOnlyLookCase> {};

INSTANTIATE_TEST_SUITE_P(Preflight, ReadOnlyLookTest, testing::ValuesIn(kReadOnlyLookCases),
                         [](const testing::TestParamInfo<ReadOnlyLookCase>& info) {
                             return info.param.name;
                         });

TEST_P(ReadOnlyLookTest, StatusLeavesItsAttributesAndChangeTime)
{
    const ReadOnlyLookCase& c = GetParam();
    if (Stage() == "prepare") {
        ListForTheLinuxSide("");
        return;
    }
    Workstation workstation;
    workstation.Reset();
    std::string file;
    if (c.menu) {
        workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        file = Workstation::DisplayIni();
        WriteBytes(file, "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n");
    } else {
        workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        file = kDocument;
        WriteBytes(file, kOtherOnly);
    }
    SetAttributes(file, c.attributes);
    const DWORD attributes = Attributes(file);
    const LARGE_INTEGER changed = ChangeTime(file);

    const CommandRun run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 10u);
    EXPECT_EQ(Attributes(file), attributes);
    EXPECT_EQ(ChangeTime(file).QuadPart, changed.QuadPart);
}
}  // namespace
