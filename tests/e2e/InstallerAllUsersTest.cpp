// End-to-end tests of /allusers: a shared booking terminal with four host
// users and the workstation settings.  anna and bert have toolbar
// documents of their own (anna's narrow, bert's UTF-16); carla and dmitri
// have no Path and share the default document with WSTN; dmitri has never
// opened the toolbar and has no cadrel.ini yet.  Each case states the exit
// code, the run's events and the files it changed.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ExpectedTexts.h"
#include "Files.h"
#include "FolderWatch.h"
#include "HostSettings.h"
#include "LogEvents.h"
#include "Platform.h"
#include "Profile.h"
#include "Snapshot.h"
#include "ToolbarDocuments.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const std::string kUsers = std::string(kDataDir) + "USERS\\";
const std::string kDefaultDocument = Workstation::ToolbarDocument();
const std::string kWstnIni = Workstation::CadrelIni();
const std::string kAnnaIni = kUsers + "anna\\cadrel.ini";
const std::string kAnnaDocument = kUsers + "anna\\AnnaBar.xml";
const std::string kBertIni = kUsers + "bert\\cadrel.ini";
const std::string kBertDocument = kUsers + "bert\\BertBar.xml";
const std::string kCarlaIni = kUsers + "carla\\cadrel.ini";
const std::string kDmitriIni = kUsers + "dmitri\\cadrel.ini";
const std::string kLauncher = Workstation::Launcher();
const std::string kSettings = Workstation::LauncherSettings();
const std::string kPicture = Workstation::Picture();

const std::string kAnnaSettings = "[Toolbar]\r\nPath=" + kAnnaDocument + "\r\nVisible=0\r\n";
const std::string kBertSettings = "[Toolbar]\r\nPath=" + kBertDocument + "\r\n";
const std::string kCarlaSettings = "[Toolbar]\r\nVisible=0\r\n";

const std::string kInfo = Info("Cadrelle 3.10.0.0");
const std::string kReady = Note(ReadyNote("Cadrelle"));
const std::string kPresent = Note(ButtonPresentNote("Cadrelle"));

std::string User(const std::string& folder, const std::string& document, const std::string& outcome)
{
    return Event("user", folder + (document.empty() ? "" : ", " + document) + ": " + outcome);
}

// Only the users' lines and the last one.
std::vector<std::string> UserLinesOf(const WindowlessRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& event : EventsOf(run))
        if (event.rfind("user: ", 0) == 0 || event.rfind("exit: ", 0) == 0)
            lines.push_back(event);
    return lines;
}

// The users' lines of a run in which every user of the workstation ended
// alike, each with the document its settings name, then `after`.
std::vector<std::string> EveryUser(const std::string& outcome, const std::vector<std::string>& after)
{
    std::vector<std::string> lines{User("WSTN", kDefaultDocument, outcome),
                                   User("USERS\\anna", kAnnaDocument, outcome),
                                   User("USERS\\bert", kBertDocument, outcome),
                                   User("USERS\\carla", kDefaultDocument, outcome),
                                   User("USERS\\dmitri", kDefaultDocument, outcome)};
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
}

// Paths in the order ChangedFiles gives them.
std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// UTF-16LE code units of ASCII text, without the byte order mark.
std::string Utf16Units(const std::string& ascii) { return Utf16(ascii).substr(2); }

// bert's UTF-16 document: the other button as it was, the Kindharbour one
// after it and once, or not at all.  Its layout is the XML parser's.
void ExpectBertsButtons(bool withOwn)
{
    const std::string document = ReadBytes(kBertDocument).value_or("");
    EXPECT_EQ(document.compare(0, 2, "\xFF\xFE"), 0) << "not UTF-16";
    const size_t other = document.find(Utf16Units(Crlf(kFaresButton)));
    ASSERT_NE(other, std::string::npos);
    const size_t own = document.find(Utf16Units(Crlf(kOwnButton)));
    if (!withOwn) {
        EXPECT_EQ(document.find(Utf16Units("Kindharbour")), std::string::npos);
        return;
    }
    ASSERT_NE(own, std::string::npos);
    EXPECT_GT(own, other);
    const std::string toolTip = Utf16Units("<ToolTip><![CDATA[Kindharbour]]></ToolTip>");
    EXPECT_EQ(document.find(toolTip, document.find(toolTip) + 1), std::string::npos);
}

// A folder name that only the "\\?\" form keeps as it is.
const wchar_t kDottedFolder[] = L"\\\\?\\C:\\Tessaly\\Data\\USERS\\zoe..";

class AllUsersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Any other form of its name names "zoe": the workstation's reset
        // could not delete it.
        RemoveDirectoryW(kDottedFolder);
        m_workstation.Reset();
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        for (const char* user : {"anna", "bert", "carla", "dmitri"})
            MakeFolders(kUsers + user);
        WriteBytes(kAnnaIni, kAnnaSettings);
        WriteBytes(kAnnaDocument, kOtherOnly);
        WriteBytes(kBertIni, kBertSettings);
        WriteBytes(kBertDocument, Utf16(kOtherOnly));
        WriteBytes(kCarlaIni, kCarlaSettings);
        WriteBytes(kDefaultDocument, kOtherOnly);
        // WIN.INI names someone else: /allusers does not go by it.
        SetWinIniValue("Tallowmere", "username", "nobody");
    }

    void TearDown() override { RemoveDirectoryW(kDottedFolder); }

    static WindowlessRun Run(const std::string& arguments)
    {
        return RunWithoutWindows(std::string(kSetupDir) + "\\KindharbourAddon.exe", arguments,
                                 kSetupDir);
    }

    // As an install for every user leaves the workstation, written directly:
    // the button in every document, every user's toolbar shown.
    static void WriteInstalled()
    {
        WriteBytes(kLauncher, ReadBytes(Workstation::BuiltLauncher()).value_or(""));
        WriteBytes(kPicture, ReadBytes(Workstation::ShippedPicture()).value_or(""));
        WriteBytes(kDefaultDocument, kOwnAndOther);
        WriteBytes(kAnnaDocument, kOwnAndOther);
        WriteBytes(kBertDocument, Utf16(kOwnAndOther));
        for (const std::string& ini : {kWstnIni, kAnnaIni, kBertIni, kCarlaIni, kDmitriIni})
            SetIniValue(ini, "Toolbar", "Visible", "1");
    }

    Workstation m_workstation;
};

TEST_F(AllUsersTest, InstallGivesEveryUserTheButtonAndASecondRunChangesNothing)
{
    const Snapshot before = TakeSnapshot();
    const WindowlessRun run = Run("/install /allusers");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(EventsOf(run),
              (std::vector<std::string>{
                  Start("/install /allusers"), kInfo,
                  kReady, Changed(kLauncher), Changed(kPicture), Changed(kDefaultDocument),
                  Changed(kWstnIni), Message(kButtonAdded), User("WSTN", kDefaultDocument, "installed"),
                  kReady, Changed(kAnnaDocument), Changed(kAnnaIni), Message(kButtonAdded),
                  User("USERS\\anna", kAnnaDocument, "installed"),
                  kReady, Changed(kBertDocument), Changed(kBertIni), Message(kButtonAdded),
                  User("USERS\\bert", kBertDocument, "installed"),
                  // The shared document has its button already: only Visible.
                  kPresent, Changed(kCarlaIni), Message(kButtonAdded),
                  User("USERS\\carla", kDefaultDocument, "installed"),
                  kPresent, Changed(kDmitriIni), Message(kButtonAdded),
                  User("USERS\\dmitri", kDefaultDocument, "installed"),
                  Exit(0, "installed")}));
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
              Sorted({kLauncher, kPicture, kDefaultDocument, kAnnaDocument, kAnnaIni, kBertDocument,
                      kBertIni, kCarlaIni, kDmitriIni, kWstnIni}));
    EXPECT_EQ(ReadBytes(kDefaultDocument), kOwnAndOther);
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
    ExpectBertsButtons(true);
    for (const std::string& ini : {kWstnIni, kAnnaIni, kBertIni, kCarlaIni, kDmitriIni})
        EXPECT_EQ(IniValue(ini, "Toolbar", "Visible"), "1") << ini;
    EXPECT_EQ(IniValue(kAnnaIni, "Toolbar", "Path"), kAnnaDocument);
    EXPECT_EQ(IniValue(kBertIni, "Toolbar", "Path"), kBertDocument);

    const Snapshot installed = TakeSnapshot();
    const WindowlessRun again = Run("/install /allusers");
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_EQ(UserLinesOf(again),
              EveryUser("installed", {Exit(0, "installed")}));
    EXPECT_EQ(ChangedFiles(installed, TakeSnapshot()), std::vector<std::string>{});
}

TEST_F(AllUsersTest, AUserWhoseDocumentTheHostHoldsFailsAloneAndTheNextRunCompletesIt)
{
    const Snapshot before = TakeSnapshot();
    std::optional<HeldFile> host;
    host.emplace(kAnnaDocument, GENERIC_READ | GENERIC_WRITE, 0);
    const WindowlessRun run = Run("/install /allusers");
    host.reset();
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    const std::vector<std::string> events = EventsOf(run);
    const auto anna = std::find(events.begin(), events.end(),
                                User("USERS\\anna", kAnnaDocument, "failed"));
    ASSERT_NE(anna, events.end()) << run.output;
    const std::string held = "A sharing violation occurred while accessing " + kAnnaDocument + "." + kNoAction;
    ASSERT_GE(anna - events.begin(), 2);
    EXPECT_EQ(*(anna - 2), Note(held));
    EXPECT_EQ(*(anna - 1), Message(held));
    EXPECT_EQ(UserLinesOf(run),
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                        User("USERS\\anna", kAnnaDocument, "failed"),
                                        User("USERS\\bert", kBertDocument, "installed"),
                                        User("USERS\\carla", kDefaultDocument, "installed"),
                                        User("USERS\\dmitri", kDefaultDocument, "installed"),
                                        Exit(1603, "failed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
              Sorted({kLauncher, kPicture, kDefaultDocument, kBertDocument, kBertIni, kCarlaIni,
                      kDmitriIni, kWstnIni}));
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOtherOnly);
    EXPECT_EQ(ReadBytes(kAnnaIni), kAnnaSettings);

    // The host has closed: the next run completes anna, and changes no
    // other user's files.
    const Snapshot partly = TakeSnapshot();
    const WindowlessRun again = Run("/install /allusers");
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_EQ(UserLinesOf(again),
              EveryUser("installed", {Exit(0, "installed")}));
    EXPECT_EQ(ChangedFiles(partly, TakeSnapshot()),
              Sorted({kAnnaDocument, kAnnaIni}));
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
    EXPECT_EQ(IniValue(kAnnaIni, "Toolbar", "Visible"), "1");
}

TEST_F(AllUsersTest, StatusIsTenWhileOneUserLacksTheButtonAndZeroOnceNoneDoes)
{
    WriteInstalled();
    WriteBytes(kBertDocument, Utf16(kOtherOnly));
    const Snapshot before = TakeSnapshot();
    const WindowlessRun lacking = Run("/status /allusers");
    EXPECT_EQ(lacking.exitCode, 10u) << lacking.output;
    EXPECT_EQ(EventsOf(lacking),
              (std::vector<std::string>{
                  Start("/status /allusers"), kInfo,
                  kPresent, User("WSTN", kDefaultDocument, "installed"),
                  kPresent, User("USERS\\anna", kAnnaDocument, "installed"),
                  kReady, User("USERS\\bert", kBertDocument, "not installed"),
                  kPresent, User("USERS\\carla", kDefaultDocument, "installed"),
                  kPresent, User("USERS\\dmitri", kDefaultDocument, "installed"),
                  Exit(10, "not installed")}));

    WriteBytes(kBertDocument, Utf16(kOwnAndOther));
    const WindowlessRun complete = Run("/status /allusers");
    EXPECT_EQ(complete.exitCode, 0u) << complete.output;
    EXPECT_EQ(UserLinesOf(complete),
              EveryUser("installed", {Exit(0, "installed")}));
    const std::vector<std::string> changed = ChangedFiles(before, TakeSnapshot());
    EXPECT_EQ(changed, std::vector<std::string>{kBertDocument});
}

TEST_F(AllUsersTest, RemoveTakesOutEveryButtonAndWithTheLastTheLauncher)
{
    WriteInstalled();
    // The default document holds only the Kindharbour button: it goes, and
    // the toolbar of every user who shares it is hidden.
    WriteBytes(kDefaultDocument, Crlf(Document(kOwnButton)));
    WriteBytes(kSettings, kOldSettings);
    WriteBytes(kWstnIni, "[Toolbar]\r\nVisible=1\r\n");
    WriteBytes(kCarlaIni, "[Toolbar]\r\nVisible=1\r\n");
    const Snapshot before = TakeSnapshot();
    const WindowlessRun run = Run("/remove /allusers");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(EventsOf(run),
              (std::vector<std::string>{
                  Start("/remove /allusers"), kInfo,
                  // Every user who shares the document is hidden before it
                  // goes, in the first user's step.
                  kPresent, Changed(kDefaultDocument), Changed(kWstnIni), Changed(kCarlaIni),
                  Changed(kDmitriIni), Message(kButtonRemoved),
                  User("WSTN", kDefaultDocument, "removed"),
                  kPresent, Changed(kAnnaDocument), Message(kButtonRemoved),
                  User("USERS\\anna", kAnnaDocument, "removed"),
                  kPresent, Changed(kBertDocument), Message(kButtonRemoved),
                  User("USERS\\bert", kBertDocument, "removed"),
                  kReady, Message(kButtonRemoved),
                  User("USERS\\carla", kDefaultDocument, "removed"),
                  kReady, Message(kButtonRemoved),
                  User("USERS\\dmitri", kDefaultDocument, "removed"),
                  Changed(kLauncher), Changed(kSettings), Exit(0, "removed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
              Sorted({kLauncher, kSettings, kDefaultDocument, kAnnaDocument, kBertDocument,
                      kCarlaIni, kDmitriIni, kWstnIni}));
    EXPECT_FALSE(Exists(kDefaultDocument));
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOtherOnly);
    ExpectBertsButtons(false);
    for (const std::string& ini : {kWstnIni, kCarlaIni, kDmitriIni})
        EXPECT_EQ(IniValue(ini, "Toolbar", "Visible"), "0") << ini;

    // Nothing left: a second remove changes nothing.
    const Snapshot removed = TakeSnapshot();
    const WindowlessRun again = Run("/remove /allusers");
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_EQ(UserLinesOf(again),
              EveryUser("nothing to remove", {Exit(0, "nothing to remove")}));
    EXPECT_EQ(ChangedFiles(removed, TakeSnapshot()), std::vector<std::string>{});
}

// Names under USERS that are no host user's folder: "zoe.." (Windows drops
// the dots and would read it as the folder "zoe", outside the one listed) is
// refused, and a file is no host user at all: both are logged, nothing is
// done with them, the other users are done, and the run fails for "zoe..".  The launcher stays: a refused
// user may still have a button that starts it.  (A reparse point is
// refused alike; Wine makes none: its CreateSymbolicLinkW makes nothing,
// and it shows a Unix symbolic link as a plain folder.)
TEST_F(AllUsersTest, RemoveRefusesNamesUnderUsersThatAreNoUsersFolder)
{
    WriteInstalled();
    ASSERT_TRUE(CreateDirectoryW(kDottedFolder, nullptr))
        << GetLastError();
    ASSERT_EQ(Attributes(kUsers + "zoe"), INVALID_FILE_ATTRIBUTES);
    WriteBytes(kUsers + "notes.txt", "not a user\r\n");
    const Snapshot before = TakeSnapshot();

    const WindowlessRun run = Run("/remove /allusers");
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    EXPECT_EQ(UserLinesOf(run),
              EveryUser("removed",
                        {User("USERS\\notes.txt", "", "left alone: a file, no host user"),
                         User("USERS\\zoe..", "",
                              "refused: a name that Windows would read as another folder's"),
                         Exit(1603, "failed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
              Sorted({kDefaultDocument, kAnnaDocument, kBertDocument}));
    EXPECT_EQ(Attributes(kUsers + "zoe"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Exists(kLauncher));
}

// On the menu route the item is the workstation's: /allusers runs as the
// command without it does, with the same lines and the same files, and
// no user's line.
TEST_F(AllUsersTest, OnTheMenuRouteAllUsersIsThePlainCommand)
{
    for (const char* command : {"/install", "/status", "/remove"}) {
        std::vector<std::string> events[2];
        std::vector<std::string> changed[2];
        DWORD exitCodes[2] = {};
        for (int allUsers = 0; allUsers < 2; ++allUsers) {
            SetUp();
            DeleteIfAny(std::string(kSwDir) + "cadrel.exe");
            m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
            WriteBytes(Workstation::DisplayIni(),
                       std::string(command) == "/install" ? kDisplaySettings : kDisplaySettingsWithItem);
            if (std::string(command) != "/install")
                WriteBytes(kLauncher, ReadBytes(Workstation::BuiltLauncher()).value_or(""));
            const Snapshot before = TakeSnapshot();
            const WindowlessRun run = Run(std::string(command) + (allUsers ? " /allusers" : ""));
            events[allUsers] = EventsOf(run);
            changed[allUsers] = ChangedFiles(before, TakeSnapshot());
            exitCodes[allUsers] = run.exitCode;
        }
        // The start line names the options; all else is alike.
        ASSERT_FALSE(events[0].empty() || events[1].empty()) << command;
        EXPECT_EQ(events[0].front(), Start(command)) << command;
        EXPECT_EQ(events[1].front(), Start(std::string(command) + " /allusers")) << command;
        EXPECT_EQ(std::vector<std::string>(events[1].begin() + 1, events[1].end()),
                  std::vector<std::string>(events[0].begin() + 1, events[0].end()))
            << command;
        EXPECT_EQ(changed[1], changed[0]) << command;
        EXPECT_EQ(exitCodes[1], exitCodes[0]) << command;
        EXPECT_EQ(exitCodes[1], 0u) << command;
        EXPECT_EQ(std::count_if(events[1].begin(), events[1].end(),
                                [](const std::string& e) { return e.rfind("user: ", 0) == 0; }),
                  0)
            << command;
    }
}

// A plain file under USERS is no host user: logged, left alone, and no
// failure, so that the launcher goes with the last button.
TEST_F(AllUsersTest, AFileUnderUsersIsNoHostUserAndTheRemoveCompletes)
{
    WriteInstalled();
    WriteBytes(kUsers + "notes.txt", "not a user\r\n");
    const Snapshot before = TakeSnapshot();
    const WindowlessRun run = Run("/remove /allusers");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(UserLinesOf(run),
              EveryUser("removed", {User("USERS\\notes.txt", "", "left alone: a file, no host user"),
                                    Exit(0, "removed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()),
              Sorted({kLauncher, kDefaultDocument, kAnnaDocument, kBertDocument}));
    EXPECT_EQ(ReadBytes(kUsers + "notes.txt"), "not a user\r\n");
}

// Every agent may write their own cadrel.ini, and the run works as SYSTEM:
// a Path outside SWDIR and DATADIR refuses its user before anything is
// opened there.  eve's names a file that is not there (the install would
// create it), frank's one that holds only Kindharbour buttons (the remove
// would delete it): neither is created, changed or deleted, every other
// user is done, and each run fails.
TEST_F(AllUsersTest, APathOutsideTheHostsFoldersRefusesItsUser)
{
    // In the test kit's own folder, which it saves and puts back: never a
    // folder of the machine, such as the Windows folder, that a test would
    // have to delete or create in.
    const std::string kOutside = "C:\\e2e\\Outside\\";
    const std::string kEveDocument = "C:\\e2e\\Elsewhere\\kh-demo.dll";
    const std::string kFrankDocument = kOutside + "OwnOnly.xml";
    const std::string kOwnOnly = Crlf(Document(kOwnButton));
    DeleteTree(kOutside);
    DeleteIfAny(kEveDocument);
    MakeFolders(kOutside);
    WriteBytes(kFrankDocument, kOwnOnly);
    // gina's is on a share: /status must not even connect to it.
    const std::string kGinaDocument = "\\\\nohost\\share\\GinaBar.xml";
    for (const auto& [user, document] : {std::pair<std::string, std::string>{"eve", kEveDocument},
                                         {"frank", kFrankDocument},
                                         {"gina", kGinaDocument}}) {
        MakeFolders(kUsers + user);
        WriteBytes(kUsers + user + "\\cadrel.ini", "[Toolbar]\r\nPath=" + document + "\r\nVisible=1\r\n");
    }
    const std::string kRefused = "refused: its toolbar document lies outside SWDIR and DATADIR";
    const auto expectLines = [&](const WindowlessRun& run, const char* done, const char* end) {
        EXPECT_EQ(UserLinesOf(run),
                  (std::vector<std::string>{User("WSTN", kDefaultDocument, done),
                                            User("USERS\\anna", kAnnaDocument, done),
                                            User("USERS\\bert", kBertDocument, done),
                                            User("USERS\\carla", kDefaultDocument, done),
                                            User("USERS\\dmitri", kDefaultDocument, done),
                                            User("USERS\\eve", kEveDocument, kRefused),
                                            User("USERS\\frank", kFrankDocument, kRefused),
                                            User("USERS\\gina", kGinaDocument, kRefused),
                                            Exit(1603, end)}))
            << run.output;
        EXPECT_EQ(run.exitCode, 1603u) << run.output;
    };
    const auto expectOutsideUntouched = [&] {
        EXPECT_FALSE(Exists(kEveDocument));
        EXPECT_EQ(ReadBytes(kFrankDocument), kOwnOnly);
        EXPECT_EQ(Names(kOutside), std::vector<std::string>{"OwnOnly.xml"});
    };

    const WindowlessRun status = Run("/status /allusers");
    expectLines(status, "not installed", "failed");
    expectOutsideUntouched();

    const WindowlessRun install = Run("/install /allusers");
    expectLines(install, "installed", "failed");
    expectOutsideUntouched();
    EXPECT_EQ(ReadBytes(kDefaultDocument), kOwnAndOther);
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
    EXPECT_EQ(IniValue(kUsers + "eve\\cadrel.ini", "Toolbar", "Visible"), "1");

    const WindowlessRun remove = Run("/remove /allusers");
    expectLines(remove, "removed", "failed");
    expectOutsideUntouched();
    EXPECT_EQ(ReadBytes(kDefaultDocument), kOtherOnly);
    EXPECT_EQ(IniValue(kUsers + "frank\\cadrel.ini", "Toolbar", "Visible"), "1");
    // The refused users' buttons may start it.
    EXPECT_TRUE(Exists(kLauncher));
    DeleteTree(kOutside);
}

// The shared document's hide refused for one of its users (carla's
// cadrel.ini held by a program that lets nobody write it; a read-only file
// would not do: Wine lets the profile functions rewrite it): the document stays with its button, every user
// who shares it keeps Visible as it was, the launcher stays, and the run
// fails.  The next run, with the cause gone, hides them all and deletes
// the document.
TEST_F(AllUsersTest, AHideThatFailsKeepsTheSharedDocumentAndTheNextRunCompletes)
{
    WriteInstalled();
    const std::string kOwnOnly = Crlf(Document(kOwnButton));
    WriteBytes(kDefaultDocument, kOwnOnly);
    WriteBytes(kWstnIni, "[Toolbar]\r\nVisible=1\r\n");
    WriteBytes(kCarlaIni, "[Toolbar]\r\nVisible=1\r\n");
    const Snapshot before = TakeSnapshot();
    std::optional<HeldFile> held;
    held.emplace(kCarlaIni, GENERIC_READ, FILE_SHARE_READ);
    const WindowlessRun run = Run("/remove /allusers");
    held.reset();
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    EXPECT_EQ(UserLinesOf(run),
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "failed"),
                                        User("USERS\\anna", kAnnaDocument, "removed"),
                                        User("USERS\\bert", kBertDocument, "removed"),
                                        User("USERS\\carla", kDefaultDocument, "failed"),
                                        User("USERS\\dmitri", kDefaultDocument, "failed"),
                                        Exit(1603, "failed")}));
    const std::vector<std::string> events = EventsOf(run);
    const auto wstn = std::find(events.begin(), events.end(), User("WSTN", kDefaultDocument, "failed"));
    ASSERT_NE(wstn, events.end());
    EXPECT_EQ(*(wstn - 1), Message("A sharing violation occurred while accessing " + kCarlaIni + "."));
    EXPECT_EQ(ReadBytes(kDefaultDocument), kOwnOnly);
    EXPECT_EQ(IniValue(kWstnIni, "Toolbar", "Visible"), "1");
    EXPECT_EQ(IniValue(kCarlaIni, "Toolbar", "Visible"), "1");
    EXPECT_EQ(IniValue(kDmitriIni, "Toolbar", "Visible"), "1");
    EXPECT_TRUE(Exists(kLauncher));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), Sorted({kAnnaDocument, kBertDocument}));

    const WindowlessRun again = Run("/remove /allusers");
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_EQ(UserLinesOf(again),
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "removed"),
                                        User("USERS\\anna", kAnnaDocument, "nothing to remove"),
                                        User("USERS\\bert", kBertDocument, "nothing to remove"),
                                        User("USERS\\carla", kDefaultDocument, "removed"),
                                        User("USERS\\dmitri", kDefaultDocument, "removed"),
                                        Exit(0, "removed")}));
    EXPECT_FALSE(Exists(kDefaultDocument));
    for (const std::string& ini : {kWstnIni, kCarlaIni, kDmitriIni})
        EXPECT_EQ(IniValue(ini, "Toolbar", "Visible"), "0") << ini;
    EXPECT_FALSE(Exists(kLauncher));
}

// A plain /remove for a host user without a button finds a launcher an
// unfinished install left: while another host user's document holds a
// Kindharbour button that starts it, it stays, and the run says so; once
// none does, it goes.
TEST_F(AllUsersTest, APlainRemoveKeepsALauncherOtherUsersButtonsStart)
{
    WriteInstalled();
    MakeFolders(kUsers + "erik");
    WriteBytes(kUsers + "erik\\cadrel.ini", "[Toolbar]\r\nPath=" + kUsers + "erik\\ErikBar.xml\r\n");
    WriteBytes(kUsers + "erik\\ErikBar.xml", kOtherOnly);
    SetWinIniValue("Tallowmere", "username", "erik");
    const Snapshot before = TakeSnapshot();
    const WindowlessRun run = Run("/remove");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const std::vector<std::string> events = EventsOf(run);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2],
              Message("There is no Kindharbour button or menu item to remove.  The Kindharbour "
                      "launcher left in " + std::string(kSwDir) + " was kept: another host user's "
                      "toolbar may have a Kindharbour button that starts it."));
    EXPECT_EQ(events.back(), Exit(0, "nothing to remove"));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});

    // The last button gone (bert's), the launcher goes with the next remove.
    WriteBytes(kDefaultDocument, kOtherOnly);
    WriteBytes(kAnnaDocument, kOtherOnly);
    const WindowlessRun stillOne = Run("/remove");
    EXPECT_EQ(stillOne.exitCode, 0u) << stillOne.output;
    EXPECT_TRUE(Exists(kLauncher));
    WriteBytes(kBertDocument, Utf16(kOtherOnly));
    const WindowlessRun none = Run("/remove");
    EXPECT_EQ(none.exitCode, 0u) << none.output;
    const std::vector<std::string> last = EventsOf(none);
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last[last.size() - 3], Changed(kLauncher));
    EXPECT_EQ(last[last.size() - 2],
              Message("There is no Kindharbour button or menu item to remove.  The Kindharbour "
                      "launcher files left in " + std::string(kSwDir) + " were deleted."));
    EXPECT_EQ(last.back(), Exit(0, "removed"));
    EXPECT_FALSE(Exists(kLauncher));
}

// A document on a drive letter Windows does not know at the remove (a
// network drive not connected): whether its button is there cannot be
// told, so the remove fails and keeps the launcher; /allusers refuses such
// a Path outright and touches nothing.
TEST_F(AllUsersTest, AUsersDriveGoneAtTheRemoveIsNoAnswer)
{
    std::string drive;
    for (char letter = 'Q'; letter <= 'Y' && drive.empty(); ++letter)
        if (GetDriveTypeA((std::string(1, letter) + ":\\").c_str()) == DRIVE_NO_ROOT_DIR)
            drive = std::string(1, letter) + ":";
    ASSERT_FALSE(drive.empty()) << "every letter from Q: to Y: is a drive";
    WriteInstalled();
    const std::string kGone = drive + "\\Bars\\AnnaBar.xml";
    WriteBytes(kAnnaIni, "[Toolbar]\r\nPath=" + kGone + "\r\nVisible=1\r\n");
    WriteBytes(kDefaultDocument, kOtherOnly);
    WriteBytes(kBertDocument, Utf16(kOtherOnly));
    SetWinIniValue("Tallowmere", "username", "anna");
    const Snapshot before = TakeSnapshot();
    const WindowlessRun plain = Run("/remove");
    EXPECT_EQ(plain.exitCode, 1603u) << plain.output;
    EXPECT_EQ(EventsOf(plain),
              (std::vector<std::string>{
                  Start("/remove"), kInfo,
                  Note("The drive " + drive + " of the toolbar document " + kGone +
                       " does not exist or is not connected." + kNoAction),
                  Message("The drive " + drive + " of the toolbar document " + kGone +
                          " does not exist or is not connected." + kNoAction),
                  Exit(1603, "failed")}));

    const WindowlessRun all = Run("/remove /allusers");
    EXPECT_EQ(all.exitCode, 1603u) << all.output;
    EXPECT_EQ(UserLinesOf(all),
              (std::vector<std::string>{
                  User("WSTN", kDefaultDocument, "nothing to remove"),
                  User("USERS\\anna", kGone, "refused: its toolbar document lies outside SWDIR and DATADIR"),
                  User("USERS\\bert", kBertDocument, "nothing to remove"),
                  User("USERS\\carla", kDefaultDocument, "nothing to remove"),
                  User("USERS\\dmitri", kDefaultDocument, "nothing to remove"),
                  Exit(1603, "failed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
    EXPECT_TRUE(Exists(kLauncher));
}

// A Path that names the document by its short (8.3) name: the rewrite
// writes it back under the name the folder lists, so the host and every
// other user still find CAToolbar.xml.
TEST_F(AllUsersTest, AShortNameInPathKeepsTheDocumentsName)
{
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(kDefaultDocument.c_str(), shortPath, MAX_PATH), 0u);
    const std::string shortName = shortPath;
    if (shortName == kDefaultDocument)
        GTEST_SKIP() << "the volume makes no short (8.3) names";
    WriteBytes(kBertIni, "[Toolbar]\r\nPath=" + shortName + "\r\n");
    SetWinIniValue("Tallowmere", "username", "bert");
    for (const char* command : {"/install", "/install", "/remove"}) {
        const WindowlessRun run = Run(command);
        EXPECT_EQ(run.exitCode, 0u) << command << run.output;
        EXPECT_EQ(Names(kSwDir, "*.xml"), std::vector<std::string>{"CAToolbar.xml"}) << command;
        EXPECT_EQ(ReadBytes(kDefaultDocument),
                  std::string(command) == "/remove" ? kOtherOnly : kOwnAndOther)
            << command;
    }
}

// A second drive letter that leads to C:\Tessaly: under Wine a dosdevices
// link that second-drive.sh makes on the Linux side (KH_SECOND_DRIVE), on
// Windows a SUBST made here.  Empty where there is none.
class SecondDrive {
public:
    SecondDrive()
    {
        if (RunningUnderWine()) {
            char letter[8] = "";
            if (GetEnvironmentVariableA("KH_SECOND_DRIVE", letter, sizeof letter))
                m_drive = letter;
            return;
        }
        if (DefineDosDeviceA(0, "T:", "C:\\Tessaly")) {
            m_drive = "T:";
            m_defined = true;
        }
    }
    ~SecondDrive()
    {
        if (m_defined)
            DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "T:", "C:\\Tessaly");
    }
    const std::string& Drive() const { return m_drive; }

private:
    std::string m_drive;
    bool m_defined = false;
};

// One document, three spellings: WSTN's default C:\Tessaly\SW\CAToolbar.xml,
// anna's through the second drive that DATADIR names, bert's through the
// file's short name.  Their users share it: the install writes it once
// and under its own name, and the remove hides every one of them before it
// deletes the document.
TEST_F(AllUsersTest, OneDocumentSpeltThreeWaysIsSharedByItsUsers)
{
    const SecondDrive second;
    if (second.Drive().empty())
        GTEST_SKIP() << (RunningUnderWine() ? "needs a second drive letter: under Wine only "
                                              "second-drive.sh makes one (a dosdevices link)"
                                            : "DefineDosDevice could not make T:");
    // DATADIR is C:\Tessaly through the second drive, its users beside SW.
    const std::string data = second.Drive() + "\\";
    const std::string users = "C:\\Tessaly\\USERS\\";
    SetWinIniValue("Tallowmere", "DATADIR", data);
    const std::string wstnIni = "C:\\Tessaly\\WSTN\\cadrel.ini";
    const std::string annaIni = users + "anna\\cadrel.ini";
    const std::string bertIni = users + "bert\\cadrel.ini";
    MakeFolders("C:\\Tessaly\\WSTN");
    MakeFolders(users + "anna");
    MakeFolders(users + "bert");
    WriteBytes(kDefaultDocument, kOtherOnly);
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(kDefaultDocument.c_str(), shortPath, MAX_PATH), 0u);
    // Where the volume makes no short names, another letter case.
    const std::string shortName =
        shortPath != kDefaultDocument ? std::string(shortPath) : "c:\\tessaly\\sw\\catoolbar.xml";
    const std::string annaPath = second.Drive() + "\\SW\\CAToolbar.xml";
    WriteBytes(annaIni, "[Toolbar]\r\nPath=" + annaPath + "\r\n");
    WriteBytes(bertIni, "[Toolbar]\r\nPath=" + shortName + "\r\n");

    const WindowlessRun install = Run("/install /allusers");
    EXPECT_EQ(install.exitCode, 0u) << install.output;
    EXPECT_EQ(UserLinesOf(install),
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                        User("USERS\\anna", annaPath, "installed"),
                                        User("USERS\\bert", shortName, "installed"),
                                        Exit(0, "installed")}));
    EXPECT_EQ(ReadBytes(kDefaultDocument), kOwnAndOther);
    EXPECT_EQ(Names(kSwDir, "*.xml"), std::vector<std::string>{"CAToolbar.xml"});
    for (const std::string& ini : {wstnIni, annaIni, bertIni})
        EXPECT_EQ(IniValue(ini, "Toolbar", "Visible"), "1") << ini;

    // Only the Kindharbour button left: the document goes, every user's
    // toolbar hidden first, in WSTN's step.
    WriteBytes(kDefaultDocument, Crlf(Document(kOwnButton)));
    const WindowlessRun remove = Run("/remove /allusers");
    EXPECT_EQ(remove.exitCode, 0u) << remove.output;
    // The run names the settings through DATADIR, as WIN.INI spells it.
    EXPECT_EQ(EventsOf(remove),
              (std::vector<std::string>{
                  Start("/remove /allusers"), kInfo,
                  kPresent, Changed(kDefaultDocument), Changed(data + "WSTN\\cadrel.ini"),
                  Changed(data + "USERS\\anna\\cadrel.ini"), Changed(data + "USERS\\bert\\cadrel.ini"),
                  Message(kButtonRemoved), User("WSTN", kDefaultDocument, "removed"),
                  kReady, Message(kButtonRemoved), User("USERS\\anna", annaPath, "removed"),
                  kReady, Message(kButtonRemoved), User("USERS\\bert", shortName, "removed"),
                  Changed(kLauncher), Exit(0, "removed")}));
    EXPECT_FALSE(Exists(kDefaultDocument));
    EXPECT_EQ(Names(kSwDir, "*.xml"), std::vector<std::string>{});
    for (const std::string& ini : {wstnIni, annaIni, bertIni})
        EXPECT_EQ(IniValue(ini, "Toolbar", "Visible"), "0") << ini;
    EXPECT_FALSE(Exists(kLauncher));
}

// ---------------------------------------------------------------------------
// A run as SYSTEM confines what it does to the users' own files, whatever
// their settings name.

// A document that is not there is created only where the user's own files
// belong: a Path naming a missing file beside the host's programs (which
// the detection would take for a host program from then on), in another
// user's folder or at DATADIR's root refuses its user, and nothing is
// created there.
TEST_F(AllUsersTest, AMissingDocumentIsCreatedOnlyWhereTheUsersOwnFilesBelong)
{
    const std::string besideTheHost = std::string(kSwDir) + "cadrelle.exe";
    const std::string inBertsFolder = kUsers + "bert\\CarlaBar.xml";
    const std::string atDataRoot = std::string(kDataDir) + "DmitriBar.xml";
    WriteBytes(kAnnaIni, "[Toolbar]\r\nPath=" + besideTheHost + "\r\n");
    WriteBytes(kCarlaIni, "[Toolbar]\r\nPath=" + inBertsFolder + "\r\n");
    WriteBytes(kDmitriIni, "[Toolbar]\r\nPath=" + atDataRoot + "\r\n");
    const std::string refused = "refused: its toolbar document lies outside the user's own folder and does not exist";

    for (const char* command : {"/install /allusers", "/status /allusers"}) {
        const WindowlessRun run = Run(command);
        EXPECT_EQ(run.exitCode, 1603u) << run.output;
        // The install went through for the others; /status then finds it.
        const std::string done = "installed";
        EXPECT_EQ(UserLinesOf(run),
                  (std::vector<std::string>{User("WSTN", kDefaultDocument, done),
                                            User("USERS\\anna", besideTheHost, refused),
                                            User("USERS\\bert", kBertDocument, done),
                                            User("USERS\\carla", inBertsFolder, refused),
                                            User("USERS\\dmitri", atDataRoot, refused),
                                            Exit(1603, "failed")}))
            << command;
        // The host is still found as it was.
        EXPECT_EQ(EventsOf(run).at(1), kInfo) << command;
    }
    for (const std::string& path : {besideTheHost, inBertsFolder, atDataRoot})
        EXPECT_FALSE(Exists(path)) << path;
}

// cadrel.ini is written in place: one with another name (a hard link to a
// file outside the host's folders) refuses its user, and the file behind
// it stays as it was, on install and remove alike.
TEST_F(AllUsersTest, AHardLinkedCadrelIniRefusesItsUser)
{
    const std::string elsewhere = "C:\\Tessaly\\Elsewhere";
    const std::string outside = elsewhere + "\\settings.ini";
    const std::string outsideBytes = "[Toolbar]\nVisible=0\nKeep=as it is\n";
    MakeFolders(elsewhere);
    WriteBytes(outside, outsideBytes);
    ASSERT_TRUE(DeleteFileA(kAnnaIni.c_str()));
    ASSERT_TRUE(CreateHardLinkA(kAnnaIni.c_str(), outside.c_str(), nullptr)) << GetLastError();
    const std::string refused =
        "refused: its cadrel.ini has other names (hard links), which may lie outside SWDIR and DATADIR";

    for (const char* command : {"/install /allusers", "/remove /allusers"}) {
        const WindowlessRun run = Run(command);
        EXPECT_EQ(run.exitCode, 1603u) << run.output;
        const std::vector<std::string> lines = UserLinesOf(run);
        ASSERT_EQ(lines.size(), 6u) << run.output;
        EXPECT_EQ(lines[1], User("USERS\\anna", kDefaultDocument, refused)) << command;
        EXPECT_EQ(ReadBytes(outside), outsideBytes) << command;
    }
    DeleteTree(elsewhere);
}

// A stand-in for a host user who acts at a fixed step of the run: as soon
// as the installer's temporary file (khb*.tmp) appears in `folder`, the
// step of a rewrite there, `act` runs on a thread of the test, through
// Windows' own calls.  Acted() waits for it and says whether it ran.
class AtTheRewrite {
public:
    AtTheRewrite(const std::string& folder, std::function<void()> act)
        : m_watch(folder), m_thread([this, act] {
              const ULONGLONG deadline = GetTickCount64() + 60000;
              while (GetTickCount64() < deadline)
                  for (const std::string& name : m_watch.NewNames(100))
                      if (name.rfind("khb", 0) == 0 && name.size() > 4 &&
                          name.compare(name.size() - 4, 4, ".tmp") == 0) {
                          act();
                          m_acted = true;
                          return;
                      }
          })
    {
    }
    ~AtTheRewrite()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    AtTheRewrite(const AtTheRewrite&) = delete;
    AtTheRewrite& operator=(const AtTheRewrite&) = delete;

    bool Acted()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_acted;
    }

private:
    FolderWatch m_watch;
    std::atomic<bool> m_acted{false};
    std::thread m_thread;
};

// A long comment in WSTN's document makes its rewrite last while the
// stand-in for carla changes her Path.
const std::string kLongComment = "\t<!-- " + std::string(1 << 20, '=') + " -->\n";

// The turn does what the plan says.  carla shares anna's document, which
// holds only the Kindharbour button: anna's remove would hide both and
// delete it.  While WSTN's turn rewrites its document (its temporary file
// is the fixed step), carla names a document of her own: she is not
// hidden, anna's document stays with its button, neither of them is done,
// the launcher their buttons start stays, and the run fails.
TEST_F(AllUsersTest, APathChangedBetweenThePlanAndTheTurnFailsItsGroup)
{
    WriteInstalled();
    WriteBytes(kAnnaDocument, Crlf(Document(kOwnButton)));
    WriteBytes(kCarlaIni, "[Toolbar]\r\nPath=" + kAnnaDocument + "\r\nVisible=1\r\n");
    WriteBytes(kDefaultDocument, Crlf(Document(kFaresButton + kOwnButton, kLongComment)));
    const std::string carlasOwn = kUsers + "carla\\CarlaBar.xml";
    WriteBytes(carlasOwn, kOtherOnly);

    AtTheRewrite carla(kSwDir, [&] {
        WriteBytes(kCarlaIni, "[Toolbar]\r\nPath=" + carlasOwn + "\r\nVisible=1\r\n");
    });
    const WindowlessRun run = Run("/remove /allusers");
    ASSERT_TRUE(carla.Acted()) << "WSTN's rewrite was not seen";
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    EXPECT_EQ(UserLinesOf(run),
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "removed"),
                                        User("USERS\\anna", kAnnaDocument, "failed"),
                                        User("USERS\\bert", kBertDocument, "removed"),
                                        User("USERS\\carla", kAnnaDocument, "failed"),
                                        User("USERS\\dmitri", kDefaultDocument, "removed"),
                                        Exit(1603, "failed")}));
    const std::vector<std::string> events = EventsOf(run);
    EXPECT_NE(std::find(events.begin(), events.end(),
                        Message("The file " + kCarlaIni + " was changed while this program was running." +
                                kNoAction)),
              events.end())
        << run.output;
    EXPECT_EQ(ReadBytes(kAnnaDocument), Crlf(Document(kOwnButton)));
    EXPECT_EQ(IniValue(kAnnaIni, "Toolbar", "Visible"), "1");
    EXPECT_EQ(IniValue(kCarlaIni, "Toolbar", "Visible"), "1");
    EXPECT_TRUE(Exists(kLauncher));
}

// The folders on the way to a user's document are held while the user's
// turn works on it: the stand-in for anna tries to rename the folder of
// her document away (to put another in its place) when the installer's
// temporary file appears there, through Windows' own call.  The hold
// refuses it, and the install lands in her document.
const char kHeldFolderUnderWine[] =
    "Wine renames a folder that another process holds open without sharing delete; Windows refuses it";

TEST_F(AllUsersTest, AFolderOnTheWayCannotBeSwappedDuringTheTurn)
{
    E2E_SKIP_UNDER_WINE(kHeldFolderUnderWine);
    const std::string bars = kUsers + "anna\\Bars";
    const std::string document = bars + "\\AnnaBar.xml";
    MakeFolders(bars);
    WriteBytes(document, Crlf(Document(kFaresButton, kLongComment)));
    WriteBytes(kAnnaIni, "[Toolbar]\r\nPath=" + document + "\r\nVisible=1\r\n");

    DWORD renamed = 0;  // 1: the rename went through; else the error + 2
    AtTheRewrite anna(bars, [&] {
        renamed = MoveFileExA(bars.c_str(), (bars + "-away").c_str(), 0) ? 1 : GetLastError() + 2;
    });
    const WindowlessRun run = Run("/install /allusers");
    ASSERT_TRUE(anna.Acted()) << "the installer's temporary file was not seen";
    EXPECT_NE(renamed, 1u) << "the folder was renamed away";
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(ReadBytes(document), Crlf(Document(kFaresButton + kOwnButton, kLongComment)));
    EXPECT_FALSE(Exists(bars + "-away"));
}

// A user's folder is judged again when their turn comes, by its handle: the
// stand-in for anna swaps her folder for a junction to a folder outside
// the host's while WSTN's turn rewrites its document.  Her turn is
// refused, and nothing is created where the junction leads.
TEST_F(AllUsersTest, AUsersFolderSwappedDuringAnEarlierTurnRefusesThem)
{
    E2E_SKIP_UNDER_WINE("Wine makes no junction: its reparse points are Unix links it shows as plain folders");
    const std::string elsewhere = "C:\\Tessaly\\Elsewhere";
    MakeFolders(elsewhere);
    WriteBytes(kDefaultDocument, Crlf(Document(kFaresButton, kLongComment)));
    DWORD swapped = 0;  // 1: swapped; else the error + 2
    AtTheRewrite anna(kSwDir, [&] {
        const std::string folder = kUsers + "anna";
        swapped = MoveFileExA(folder.c_str(), (folder + "-away").c_str(), 0) && MakeJunction(folder, elsewhere)
                      ? 1
                      : GetLastError() + 2;
    });
    const WindowlessRun run = Run("/install /allusers");
    ASSERT_TRUE(anna.Acted()) << "WSTN's rewrite was not seen";
    ASSERT_EQ(swapped, 1u) << "the stand-in could not swap anna's folder";
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    const std::vector<std::string> lines = UserLinesOf(run);
    ASSERT_EQ(lines.size(), 6u) << run.output;
    EXPECT_EQ(lines[1], User("USERS\\anna", kAnnaDocument, "refused: a reparse point, which leads to another folder"));
    EXPECT_EQ(Names(elsewhere + "\\"), std::vector<std::string>{});
    RemoveDirectoryA((kUsers + "anna").c_str());
    DeleteTree(elsewhere);
    DeleteTree(kUsers + "anna-away");
}

}  // namespace
