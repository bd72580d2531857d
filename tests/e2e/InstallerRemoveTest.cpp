// End-to-end tests of /remove where there is no Kindharbour button or menu
// item: an install that stopped after copying the launcher is finished by a
// remove, and a workstation of the menu route that lacks what only an
// install needs (Internet Explorer, the display settings) has nothing to
// remove and succeeds.  Each case states the exit code, the events the run
// writes, and every file of the host suite that changed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Environment.h"
#include "ExpectedTexts.h"
#include "Files.h"
#include "LogEvents.h"
#include "Process.h"
#include "Profile.h"
#include "Snapshot.h"
#include "ToolbarDocuments.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const std::string kNothingToRemove =
    "There is no Kindharbour button or menu item to remove.  Nothing was changed.";
const std::string kLauncherFilesDeleted =
    "There is no Kindharbour button or menu item to remove.  The Kindharbour launcher files left "
    "in C:\\Tessaly\\SW\\ were deleted.";

const std::string kDocument = Workstation::ToolbarDocument();
const std::string kCadrelIni = Workstation::CadrelIni();
const std::string kDisplayIni = Workstation::DisplayIni();
const std::string kLauncher = Workstation::Launcher();
const std::string kSettings = Workstation::LauncherSettings();
const std::string kPicture = Workstation::Picture();

const std::string kOldSettings = "[Settings]\r\nUrl=https://example.org/old\r\n";
const std::string kDisplaySettings =
    "[Display]\r\nFont=Arial\r\n"
    "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n"
    "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n";

// A program files folder without Internet Explorer.
const std::string kPrograms = "C:\\Tessaly\\Programs";
const std::string kBrowser = kPrograms + "\\Internet Explorer\\iexplore.exe";

const std::string kToolbarInfo = Info("Cadrelle 3.10.0.0");
const std::string kMenuInfo = Info("Tallowmere 3.60");

std::string UnableToFindNote(const std::string& path)
{
    return "Unable to find " + path + "." + kNoAction;
}

std::string SharingViolation(const std::string& path)
{
    return "A sharing violation occurred while accessing " + path + ".";
}

enum class Host {
    toolbar,  // Cadrelle 3.10, the toolbar route
    menu,     // Tallowmere 3.60, the menu route
};

struct LeftOverCase {
    const char* name;
    Host host;
    std::optional<std::string> document;         // the toolbar document; nothing: none
    std::optional<std::string> displaySettings;  // nothing: no dvtedisp.ini
    bool browser;                                // Internet Explorer is there
    bool launcher;                               // an older KindHarb.exe, and KindHarb.ini
    bool launcherHeld;                           // the host runs it
    DWORD exitCode;
    std::vector<std::string> events;   // after the start line
    std::vector<std::string> changed;  // in path order
};

const LeftOverCase kLeftOverCases[] = {
    // An install stopped after copying the launcher and the picture.
    {"HalfDoneInstallWithoutDocument", Host::toolbar, std::nullopt, std::nullopt, true, true, false,
     0,
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Message(kLauncherFilesDeleted), Exit(0, "removed")},
     {kLauncher, kSettings}},
    {"HalfDoneInstallWithOthersButtons", Host::toolbar, kOtherOnly, std::nullopt, true, true,
     false, 0,
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Changed(kLauncher), Changed(kSettings),
      Message(kLauncherFilesDeleted), Exit(0, "removed")},
     {kLauncher, kSettings}},
    {"HalfDoneInstallOnTheMenuRoute", Host::menu, std::nullopt, kDisplaySettings, true, true, false,
     0,
     {kMenuInfo, Note(ReadyNote("Tallowmere")), Changed(kLauncher), Changed(kSettings),
      Message(kLauncherFilesDeleted), Exit(0, "removed")},
     {kLauncher, kSettings}},
    // What only an install needs is no reason to fail a remove.
    {"MenuRouteWithoutTheBrowser", Host::menu, std::nullopt, kDisplaySettings, false, false, false,
     0,
     {kMenuInfo, Note(UnableToFindNote(kBrowser)), Message(kNothingToRemove),
      Exit(0, "nothing to remove")},
     {}},
    {"MenuRouteWithoutTheDisplaySettings", Host::menu, std::nullopt, std::nullopt, true, false,
     false, 0,
     {kMenuInfo, Note(UnableToFindNote(kDisplayIni)), Message(kNothingToRemove),
      Exit(0, "nothing to remove")},
     {}},
    {"MenuRouteWithoutEitherLauncherLeft", Host::menu, std::nullopt, std::nullopt, false, true,
     false, 0,
     {kMenuInfo, Note(UnableToFindNote(kDisplayIni)), Changed(kLauncher), Changed(kSettings),
      Message(kLauncherFilesDeleted), Exit(0, "removed")},
     {kLauncher, kSettings}},
    // The launcher a host runs cannot go: the run says so and fails, and
    // the next one finishes.
    {"LauncherLeftBehindInUse", Host::toolbar, std::nullopt, std::nullopt, true, true, true, 1603,
     {kToolbarInfo, Note(ReadyNote("Cadrelle")), Message(SharingViolation(kLauncher)),
      Exit(1603, "failed")},
     {}},
};

void PrintTo(const LeftOverCase& c, std::ostream* out) { *out << c.name; }

// A file held open as the host holds a program it runs: others may read it,
// nobody may write or delete it.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : m_h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr))
    {
        if (m_h == INVALID_HANDLE_VALUE)
            Fail("cannot hold " + path + " open", true);
    }
    ~HeldFile() { CloseHandle(m_h); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE m_h;
};

class LeftOverTest : public testing::TestWithParam<LeftOverCase> {
protected:
    void SetUp() override { m_workstation.Reset(); }
    void TearDown() override
    {
        m_environment.Restore();
    }

    // Changes a variable of the test program's environment, which the
    // installer inherits, until the test ends.
    void SetEnvironment(const std::string& name, const std::string& value)
    {
        m_environment.Set(name, value);
    }

    static WindowlessRun RunInstaller(const std::string& arguments)
    {
        return RunWithoutWindows(std::string(kSetupDir) + "\\KindharbourAddon.exe", arguments,
                                 kSetupDir);
    }

    Workstation m_workstation;
    EnvironmentChanges m_environment;
};

INSTANTIATE_TEST_SUITE_P(Remove, LeftOverTest, testing::ValuesIn(kLeftOverCases),
                         [](const testing::TestParamInfo<LeftOverCase>& info) {
                             return info.param.name;
                         });

TEST_P(LeftOverTest, RemoveTakesOutWhatIsLeft)
{
    const LeftOverCase& c = GetParam();
    if (c.host == Host::toolbar)
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    else
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
    if (c.document)
        WriteBytes(kDocument, *c.document);
    if (c.displaySettings)
        WriteBytes(kDisplayIni, *c.displaySettings);
    if (!c.browser) {
        MakeFolders(kPrograms);
        SetEnvironment("ProgramFiles", kPrograms);
        SetEnvironment("ProgramW6432", kPrograms);
    }
    if (c.launcher) {
        WriteBytes(kLauncher, ReadBytes(Workstation::BuiltLauncher()).value_or(""));
        WriteBytes(kPicture, ReadBytes(Workstation::ShippedPicture()).value_or(""));
        WriteBytes(kSettings, kOldSettings);
    }
    std::unique_ptr<HeldFile> held;
    if (c.launcherHeld)
        held = std::make_unique<HeldFile>(kLauncher);
    const Snapshot before = TakeSnapshot();

    const WindowlessRun run = RunInstaller("/remove");
    EXPECT_EQ(run.exitCode, c.exitCode);
    std::vector<std::string> expected{Start("/remove")};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(EventsOf(run), expected);
    EXPECT_EQ(run.windows, std::vector<std::string>{});
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), c.changed);
    if (!held)
        return;

    // Once the host has let the launcher go, the next run finishes.
    held.reset();
    const WindowlessRun again = RunInstaller("/remove");
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_EQ(EventsOf(again),
              (std::vector<std::string>{Start("/remove"), c.events[0], c.events[1],
                                        Changed(kLauncher), Changed(kSettings),
                                        Message(kLauncherFilesDeleted), Exit(0, "removed")}));
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), (std::vector<std::string>{kLauncher, kSettings}));
}

}  // namespace
