// End-to-end tests that what the installer's command line answers is how
// the workstation is: a Kindharbour button set aside in a comment is no
// button, a settings file that could not be read is no answer, a plain
// remove keeps the launcher other host users' buttons still start, and the
// log says why a run failed and how it was started.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ExpectedTexts.h"
#include "Files.h"
#include "HostSettings.h"
#include "LogEvents.h"
#include "Profile.h"
#include "Snapshot.h"
#include "SystemText.h"
#include "ToolbarDocuments.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const std::string kInstaller = std::string(kSetupDir) + "\\KindharbourAddon.exe";
const std::string kUsers = std::string(kDataDir) + "USERS\\";
const std::string kDefaultDocument = Workstation::ToolbarDocument();
const std::string kWstnIni = Workstation::CadrelIni();
const std::string kDisplayIni = Workstation::DisplayIni();
const std::string kLauncher = Workstation::Launcher();
const std::string kSettings = Workstation::LauncherSettings();
const std::string kPicture = Workstation::Picture();
const std::string kAnnaIni = kUsers + "anna\\cadrel.ini";
const std::string kAnnaDocument = kUsers + "anna\\AnnaBar.xml";
const std::string kAnnaSettings = "[Toolbar]\r\nPath=" + kAnnaDocument + "\r\nVisible=1\r\n";

const std::string kToolbarInfo = Info("Cadrelle 3.10.0.0");
const std::string kMenuInfo = Info("Tallowmere 3.60");

WindowlessRun RunInstaller(const std::string& arguments)
{
    return RunWithoutWindows(kInstaller, arguments, kSetupDir);
}

std::string User(const std::string& folder, const std::string& document, const std::string& outcome)
{
    return Event("user", folder + (document.empty() ? "" : ", " + document) + ": " + outcome);
}

// The message of a file exception, as the installer words the system's
// cause: sharing violation and access denied.
std::string SharingViolation(const std::string& path)
{
    return "A sharing violation occurred while accessing " + path + ".";
}
std::string AccessDenied(const std::string& path) { return "Access to " + path + " was denied."; }

class TrueAnswersTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_workstation.Reset();
        SetWinIniValue("Tallowmere", "username", std::nullopt);
    }
    void TearDown() override { SetWinIniValue("Tallowmere", "username", std::nullopt); }

    void AddToolbarHost() const
    {
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    }
    void AddMenuHost(const std::string& displaySettings) const
    {
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        WriteBytes(kDisplayIni, displaySettings);
    }

    Workstation m_workstation;
};

// ---------------------------------------------------------------------------
// A button in a comment is no button: the host shows none there.

// What a user put aside in comments: an old end tag of the buttons, and
// the Kindharbour button itself.
const std::string kOldEndTagComment = "\t<!-- the old toolbar:\n\t</Buttons>\n\t-->\n";
const std::string kOwnCommentedOut = "\t\t<!--\n" + kOwnButton + "\t\t-->\n";

std::string WithOldEndTag(const std::string& buttons)
{
    return Crlf("<CadrelleToolbar>\n" + kOldEndTagComment + "\t<Buttons>\n" + buttons +
                "\t</Buttons>\n</CadrelleToolbar>");
}

struct CommentCase {
    const char* name;
    std::string document;   // on disk before
    std::string installed;  // on disk after /install
};

const CommentCase kCommentCases[] = {
    {"AnOldEndTagInACommentBeforeTheRealOne", WithOldEndTag(kFaresButton),
     WithOldEndTag(kFaresButton + kOwnButton)},
    {"ACommentedOutKindharbourButton", Crlf(Document(kOwnCommentedOut + kFaresButton)),
     Crlf(Document(kOwnCommentedOut + kFaresButton + kOwnButton))},
};

class CommentTest : public TrueAnswersTest, public testing::WithParamInterface<CommentCase> {};

INSTANTIATE_TEST_SUITE_P(Documents, CommentTest, testing::ValuesIn(kCommentCases),
                         [](const testing::TestParamInfo<CommentCase>& info) { return info.param.name; });

// /status says "not installed" until the button is where the host shows
// it; the install puts it there, the comment untouched; /status then says
// installed; the remove takes out only the real button, and gives the
// document back as it was.
TEST_P(CommentTest, StatusInstallStatusRemove)
{
    const CommentCase& c = GetParam();
    AddToolbarHost();
    WriteBytes(kDefaultDocument, c.document);

    const WindowlessRun before = RunInstaller("/status");
    EXPECT_EQ(before.exitCode, 10u) << before.output;

    const WindowlessRun install = RunInstaller("/install");
    EXPECT_EQ(install.exitCode, 0u) << install.output;
    EXPECT_EQ(ReadBytes(kDefaultDocument), c.installed);

    const WindowlessRun after = RunInstaller("/status");
    EXPECT_EQ(after.exitCode, 0u) << after.output;

    const WindowlessRun remove = RunInstaller("/remove");
    EXPECT_EQ(remove.exitCode, 0u) << remove.output;
    EXPECT_EQ(ReadBytes(kDefaultDocument), c.document);
}

// ---------------------------------------------------------------------------
// A settings file that cannot be read is no answer: the run ends 1603 with
// the system's reason for that file, and changes nothing.

enum class Unreadable {
    held,    // the host holds it alone, as while it saves
    denied,  // the user may not read it (here: a folder stands in its place)
};

struct ReadCase {
    const char* name;
    bool menuRoute;
    const char* arguments;
    Unreadable how;
};

const ReadCase kReadCases[] = {
    {"InstallWithTheUsersCadrelIniHeld", false, "/install", Unreadable::held},
    {"RemoveWithTheUsersCadrelIniHeld", false, "/remove", Unreadable::held},
    {"StatusWithTheUsersCadrelIniHeld", false, "/status", Unreadable::held},
    {"InstallWithTheUsersCadrelIniDenied", false, "/install", Unreadable::denied},
    {"RemoveWithTheUsersCadrelIniDenied", false, "/remove", Unreadable::denied},
    {"StatusWithTheUsersCadrelIniDenied", false, "/status", Unreadable::denied},
    {"InstallWithDvtedispIniHeld", true, "/install", Unreadable::held},
    {"RemoveWithDvtedispIniHeld", true, "/remove", Unreadable::held},
    {"StatusWithDvtedispIniHeld", true, "/status", Unreadable::held},
    {"RemoveWithDvtedispIniDenied", true, "/remove", Unreadable::denied},
    {"InstallWithDvtedispIniDenied", true, "/install", Unreadable::denied},
};

class UnreadableSettingsTest : public TrueAnswersTest,
                               public testing::WithParamInterface<ReadCase> {};

INSTANTIATE_TEST_SUITE_P(Settings, UnreadableSettingsTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// On the toolbar route the host user anna, whom WIN.INI names, has the
// button in a document of her own, and WSTN's default document has none:
// her cadrel.ini read as "no Path" would send the run to WSTN's.  On the
// menu route the item is in dvtedisp.ini; read as "no item", a remove
// would delete the launcher and leave the item.
TEST_P(UnreadableSettingsTest, EndsFailedNamingTheFileAndChangesNothing)
{
    const ReadCase& c = GetParam();
    WriteBytes(kLauncher, kOldLauncher);
    std::string file;
    if (c.menuRoute) {
        AddMenuHost(kDisplaySettingsWithItem);
        file = kDisplayIni;
    } else {
        AddToolbarHost();
        SetWinIniValue("Tallowmere", "username", "anna");
        MakeFolders(kUsers + "anna");
        WriteBytes(kAnnaIni, kAnnaSettings);
        WriteBytes(kAnnaDocument, kOwnAndOther);
        WriteBytes(kDefaultDocument, kOtherOnly);
        WriteBytes(kWstnIni, "[Toolbar]\r\nVisible=1\r\n");
        file = kAnnaIni;
    }
    if (c.how == Unreadable::denied) {
        ASSERT_TRUE(DeleteFileA(file.c_str()));
        MakeFolders(file);
    }
    // Taken before the hold: the snapshot reads every file.
    const Snapshot before = TakeSnapshot();
    std::unique_ptr<HeldFile> held;
    if (c.how == Unreadable::held)
        held = std::make_unique<HeldFile>(file, GENERIC_READ | GENERIC_WRITE, 0);

    const WindowlessRun run = RunInstaller(c.arguments);
    held.reset();

    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    const std::string reason = c.how == Unreadable::held ? SharingViolation(file) : AccessDenied(file);
    const std::vector<std::string> events = EventsOf(run);
    ASSERT_GE(events.size(), 3u) << run.output;
    // The note that stands in the dialog, which is what /install ends with.
    EXPECT_EQ(events[events.size() - 2], Message(reason + kNoAction)) << run.output;
    EXPECT_EQ(events.back(), Exit(1603, "failed"));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// Under /allusers, a user whose cadrel.ini cannot be read fails alone:
// never grouped with the default document, nothing of theirs changed.
TEST_F(TrueAnswersTest, AllUsersFailsTheUserWhoseSettingsCannotBeRead)
{
    AddToolbarHost();
    MakeFolders(kUsers + "anna");
    WriteBytes(kAnnaIni, kAnnaSettings);
    WriteBytes(kAnnaDocument, kOtherOnly);
    WriteBytes(kDefaultDocument, kOtherOnly);
    std::unique_ptr<HeldFile> held = std::make_unique<HeldFile>(kAnnaIni, GENERIC_READ | GENERIC_WRITE, 0);
    const WindowlessRun run = RunInstaller("/install /allusers");
    held.reset();

    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    std::vector<std::string> lines;
    for (const std::string& event : EventsOf(run))
        if (event.rfind("user: ", 0) == 0 || event.rfind("message: A sharing", 0) == 0)
            lines.push_back(event);
    EXPECT_EQ(lines, (std::vector<std::string>{User("WSTN", kDefaultDocument, "installed"),
                                               Message(SharingViolation(kAnnaIni) + kNoAction),
                                               User("USERS\\anna", "", "failed")}))
        << run.output;
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOtherOnly);
    EXPECT_EQ(ReadBytes(kAnnaIni), kAnnaSettings);
    EXPECT_EQ(ReadBytes(kDefaultDocument), Crlf(Document(kFaresButton + kOwnButton)));
}

// ---------------------------------------------------------------------------
// A plain remove keeps the launcher while another host user's button may
// start it, and says so; it goes where the only button left was the one
// the remove took, whoever else shares that document.

const std::string kKept = kButtonRemoved + "\nThe Kindharbour launcher in " + std::string(kSwDir) +
                          " was kept: another host user's toolbar may have a Kindharbour button that "
                          "starts it.";

struct LauncherCase {
    const char* name;
    const char* hostUser;          // whom WIN.INI names
    std::string defaultDocument;   // WSTN's, and every user's without Path
    bool launcherStays;
    std::string message;
};

const LauncherCase kLauncherCases[] = {
    // anna's remove: WSTN's button starts the launcher too.
    {"KeptForWstnsButton", "anna", kOwnAndOther, true, kKept},
    // anna's was the only button.
    {"DeletedWithTheOnlyButton", "anna", kOtherOnly, false, kButtonRemoved},
    // carla has no Path and shares WSTN's document: her remove takes the
    // one button all of them see; anna has none.
    {"DeletedWhenTheOtherButtonIsTheSameDocument", "carla", kOwnAndOther, false, kButtonRemoved},
};

class PlainRemoveTest : public TrueAnswersTest,
                        public testing::WithParamInterface<LauncherCase> {};

INSTANTIATE_TEST_SUITE_P(Users, PlainRemoveTest, testing::ValuesIn(kLauncherCases),
                         [](const testing::TestParamInfo<LauncherCase>& info) { return info.param.name; });

TEST_P(PlainRemoveTest, KeepsTheLauncherWhileAnotherUsersButtonMayStartIt)
{
    const LauncherCase& c = GetParam();
    AddToolbarHost();
    WriteBytes(kLauncher, kOldLauncher);
    MakeFolders(kUsers + "anna");
    MakeFolders(kUsers + "carla");
    WriteBytes(kAnnaIni, kAnnaSettings);
    WriteBytes(kAnnaDocument, std::string(c.hostUser) == "anna" ? kOwnAndOther : kOtherOnly);
    WriteBytes(kUsers + "carla\\cadrel.ini", "[Toolbar]\r\nVisible=1\r\n");
    WriteBytes(kDefaultDocument, c.defaultDocument);
    WriteBytes(kWstnIni, "[Toolbar]\r\nVisible=1\r\n");
    SetWinIniValue("Tallowmere", "username", c.hostUser);

    const WindowlessRun run = RunInstaller("/remove");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const std::vector<std::string> events = EventsOf(run);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], Message(c.message));
    EXPECT_EQ(events.back(), Exit(0, "removed"));
    EXPECT_EQ(Exists(kLauncher), c.launcherStays);
}

// ---------------------------------------------------------------------------
// The log: every 1603 of /status says why on its message line, and the
// start line shows every option given.

TEST_F(TrueAnswersTest, StatusThatFailsGivesItsReasonOnAMessageLine)
{
    AddToolbarHost();
    // Well-formed, but no toolbar: nothing an install could work on.
    WriteBytes(kDefaultDocument, "<CadrelleToolbar/>");
    const WindowlessRun run = RunInstaller("/status");
    EXPECT_EQ(run.exitCode, 1603u) << run.output;
    EXPECT_EQ(EventsOf(run),
              (std::vector<std::string>{Start("/status"), kToolbarInfo,
                                        Note(UnableToParseNote(kDefaultDocument)),
                                        Message(UnableToParseNote(kDefaultDocument)),
                                        Exit(1603, "failed")}));
}

TEST_F(TrueAnswersTest, StartLineShowsEveryOptionGiven)
{
    AddToolbarHost();
    const std::string log = "C:\\e2e\\true answers.log";
    DeleteFileA(log.c_str());
    const WindowlessRun run = RunInstaller("/STATUS -allusers \"/log=" + log + "\"");
    EXPECT_EQ(run.exitCode, 10u) << run.output;
    const std::vector<std::string> events = EventsOf(run);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), Start("/status /allusers /log=" + log));
    DeleteFileA(log.c_str());
}

}  // namespace
