// End-to-end tests of /allusers: a shared booking terminal with four host
// users and the workstation settings.  anna and bert have toolbar
// documents of their own (anna's narrow, bert's UTF-16); carla and dmitri
// have no Path and share the default document with WSTN; dmitri has never
// opened the toolbar and has no cadrel.ini yet.  Each case states the exit
// code, the run's events and the files it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ExpectedTexts.h"
#include "Files.h"
#include "HostSettings.h"
#include "LogEvents.h"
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

// The "event: text" of each line a run wrote, without its time and process.
std::vector<std::string> EventsOf(const WindowlessRun& run)
{
    const std::string process = " [" + std::to_string(run.processId) + "] ";
    std::vector<std::string> events;
    size_t begin = 0;
    while (begin < run.output.size()) {
        size_t end = run.output.find("\r\n", begin);
        if (end == std::string::npos)
            end = run.output.size();
        const std::string line = run.output.substr(begin, end - begin);
        begin = end + 2;
        const size_t at = line.find(process);
        events.push_back(at == std::string::npos ? line : line.substr(at + process.size()));
    }
    return events;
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
                  Start("/install"), kInfo,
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
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                        User("USERS\\anna", kAnnaDocument, "installed"),
                                        User("USERS\\bert", kBertDocument, "installed"),
                                        User("USERS\\carla", kDefaultDocument, "installed"),
                                        User("USERS\\dmitri", kDefaultDocument, "installed"),
                                        Exit(0, "installed")}));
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
    EXPECT_EQ(*(anna - 1), Note("A sharing violation occurred while accessing " + kAnnaDocument +
                                "." + kNoAction));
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
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                        User("USERS\\anna", kAnnaDocument, "installed"),
                                        User("USERS\\bert", kBertDocument, "installed"),
                                        User("USERS\\carla", kDefaultDocument, "installed"),
                                        User("USERS\\dmitri", kDefaultDocument, "installed"),
                                        Exit(0, "installed")}));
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
                  Start("/status"), kInfo,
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
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                        User("USERS\\anna", kAnnaDocument, "installed"),
                                        User("USERS\\bert", kBertDocument, "installed"),
                                        User("USERS\\carla", kDefaultDocument, "installed"),
                                        User("USERS\\dmitri", kDefaultDocument, "installed"),
                                        Exit(0, "installed")}));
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
                  Start("/remove"), kInfo,
                  kPresent, Changed(kDefaultDocument), Changed(kWstnIni), Message(kButtonRemoved),
                  User("WSTN", kDefaultDocument, "removed"),
                  kPresent, Changed(kAnnaDocument), Message(kButtonRemoved),
                  User("USERS\\anna", kAnnaDocument, "removed"),
                  kPresent, Changed(kBertDocument), Message(kButtonRemoved),
                  User("USERS\\bert", kBertDocument, "removed"),
                  kReady, Changed(kCarlaIni), Message(kButtonRemoved),
                  User("USERS\\carla", kDefaultDocument, "removed"),
                  kReady, Changed(kDmitriIni), Message(kButtonRemoved),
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
              (std::vector<std::string>{User("WSTN", kDefaultDocument, "nothing to remove"),
                                        User("USERS\\anna", kAnnaDocument, "nothing to remove"),
                                        User("USERS\\bert", kBertDocument, "nothing to remove"),
                                        User("USERS\\carla", kDefaultDocument, "nothing to remove"),
                                        User("USERS\\dmitri", kDefaultDocument, "nothing to remove"),
                                        Exit(0, "nothing to remove")}));
    EXPECT_EQ(ChangedFiles(removed, TakeSnapshot()), std::vector<std::string>{});
}

// Names under USERS that are no host user's folder: "zoe.." (Windows drops
// the dots and would read it as the folder "zoe", outside the one listed),
// and a file.  Both are refused and logged, nothing is done with them, the
// other users are done, and the run fails.  The launcher stays: a refused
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
              (std::vector<std::string>{
                  User("WSTN", kDefaultDocument, "removed"),
                  User("USERS\\anna", kAnnaDocument, "removed"),
                  User("USERS\\bert", kBertDocument, "removed"),
                  User("USERS\\carla", kDefaultDocument, "removed"),
                  User("USERS\\dmitri", kDefaultDocument, "removed"),
                  User("USERS\\notes.txt", "", "refused: not a folder"),
                  User("USERS\\zoe..", "", "refused: a name that Windows would read as another folder's"),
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
        EXPECT_EQ(events[1], events[0]) << command;
        EXPECT_EQ(changed[1], changed[0]) << command;
        EXPECT_EQ(exitCodes[1], exitCodes[0]) << command;
        EXPECT_EQ(exitCodes[1], 0u) << command;
        EXPECT_EQ(std::count_if(events[1].begin(), events[1].end(),
                                [](const std::string& e) { return e.rfind("user: ", 0) == 0; }),
                  0)
            << command;
    }
}

}  // namespace
