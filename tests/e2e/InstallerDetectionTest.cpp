// End-to-end tests of what the add-on installer, KindharbourAddon.exe, finds
// when its main dialog opens, run under Wine: for each workstation of the
// host suite, the note, the product and version line, and the OK and Remove
// buttons as the user sees them; and the dialog around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ExpectedTexts.h"
#include "Files.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "Snapshot.h"
#include "SystemMenu.h"
#include "ToolbarDocuments.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------
// The dialog's state and the texts it shows

std::string Line(const std::string& productAndVersion)
{
    return "System Information:\t" + productAndVersion;
}

std::string UnknownVersionNote(const std::string& product, const std::string& program)
{
    return "Note: Unable to determine the version of " + product +
           " installed on your system (file \"" + program + "\")." + kNoAction;
}

const std::string kNoProgramFilesNote =
    "Unable to find ProgramFiles environment variable." + kNoAction;

std::string UnableToFindNote(const std::string& path)
{
    return "Unable to find " + path + "." + kNoAction;
}

// The browser an install needs, or its folder's variable, missing where
// the menu item is there: the first sentence as without the item.
const std::string kRemoveOnly =
    "  The Kindharbour menu item can still be removed: please make sure that Tallowmere is not "
    "running and then press Remove to proceed.  Or, press Cancel to exit without making any "
    "changes.";
const std::string kNoProgramFilesRemoveNote =
    "Unable to find ProgramFiles environment variable." + kRemoveOnly;
std::string UnableToFindRemoveNote(const std::string& path)
{
    return "Unable to find " + path + "." + kRemoveOnly;
}

std::string SharingViolationNote(const std::string& path)
{
    return "A sharing violation occurred while accessing " + path + "." + kNoAction;
}

// What the user sees of the detection's outcome.
struct DialogState {
    std::string note;
    std::optional<std::string> line;  // the product and version line; nothing when hidden
    bool okEnabled = false;
    std::string okCaption;
    bool removeShown = false;
    int focused = 0;  // the id of the control with the keyboard focus

    bool operator==(const DialogState&) const = default;
};

void PrintTo(const DialogState& state, std::ostream* os)
{
    *os << "{note \"" << state.note << "\", line "
        << (state.line ? "\"" + *state.line + "\"" : std::string("hidden")) << ", OK "
        << (state.okEnabled ? "enabled" : "disabled") << " \"" << state.okCaption << "\", Remove "
        << (state.removeShown ? "shown" : "hidden") << ", focus on " << state.focused << "}";
}

DialogState StateOf(const InstallerView& view)
{
    DialogState state{view.note, std::nullopt, view.okEnabled, view.okCaption, view.removeVisible};
    if (view.sysInfoVisible)
        state.line = view.sysInfo;
    if (HWND focused = FocusedControl(view.dialog))
        state.focused = GetDlgCtrlID(focused);
    return state;
}

// The dialog's four states.  The focus is on the first enabled button: OK,
// or else Cancel.
// Blocked before or at the version check: nothing but the note.
DialogState BlockedEarly(const std::string& note)
{
    return {note, std::nullopt, false, "OK", false, kIdCancel};
}
// Blocked after the version was read: the line stays.
DialogState Blocked(const std::string& line, const std::string& note)
{
    return {note, line, false, "OK", false, kIdCancel};
}
DialogState Ready(const std::string& line, const std::string& product)
{
    return {ReadyNote(product), line, true, "OK", false, kIdOk};
}
DialogState Present(const std::string& line, const std::string& note)
{
    return {note, line, true, "Re&place", true, kIdOk};
}
// The menu item is there, but what only an install needs is not: Remove
// alone is offered.
DialogState RemoveOnly(const std::string& line, const std::string& note)
{
    return {note, line, false, "OK", true, kIdCancel};
}

// ---------------------------------------------------------------------------
// The workstation's host files

const std::string kDocument = Workstation::ToolbarDocument();
const std::string kDisplayIni = Workstation::DisplayIni();
const std::string kOtherFolder = "C:\\Tessaly\\Elsewhere\\";
const std::string kUserFolder = std::string(kDataDir) + "USERS\\agent1\\";

const std::string kCadrelLine = Line("Cadrelle 4.2.0.0");
const std::string kTerminalLine = Line("Tallowmere 3.60");

// Sets up the host files of a workstation.
using Arrange = std::function<void(const Workstation&)>;

void AddCadrel(const Workstation& workstation)
{
    workstation.AddHostProgram("cadrel.exe", HostVersion{"4.2.0.0", "4.2"});
}

// A display settings file of the terminal application, with the given
// Companions section lines.
void WriteDisplayIni(const std::string& companions = "")
{
    WriteBytes(kDisplayIni, "[Display]\r\nFont=Arial\r\n[DELVA_COMPANIONS]\r\nNotes=EXE\r\n" +
                                companions);
}

// A custom toolbar document as the host application writes it, with bare
// buttons: a picture and a tool tip, nothing the detection does not need.
std::string Toolbar(const std::string& buttons) { return Crlf(Document(buttons)); }

std::string BareButton(const std::string& picture, const std::string& toolTip)
{
    return "\t\t<Button>\n\t\t\t<Picture><![CDATA[" + picture +
           "]]></Picture>\n\t\t\t<ToolTip><![CDATA[" + toolTip + "]]></ToolTip>\n\t\t</Button>\n";
}

const std::string kMailButton = BareButton("C:\\Pictures\\Mail.bmp", "Mail");
// Ours, with more words in its tool tip.
const std::string kDonateButton = BareButton(
    std::string(kSwDir) + "Content\\Toolbar Artwork\\Kindharbour.bmp", "Kindharbour Donate");
// The word before the tool tip, and in lower case in it: someone else's.
const std::string kLookalikeButton = BareButton("C:\\Kindharbour\\Mail.bmp", "kindharbour");

const std::string kWithOwnButton = Toolbar(kMailButton + kDonateButton);
// The Kindharbour button after the first 100,000 characters.
const std::string kLongWithOwnButton = [] {
    std::string buttons;
    while (buttons.size() <= 100000)
        buttons += kMailButton;
    return Toolbar(buttons + kDonateButton);
}();
const std::string kWithoutOwnButton = Toolbar(kMailButton + kLookalikeButton);
const std::string kNotAToolbar = "Mail\r\nKindharbour\r\n";
const std::string kEmptyButtonsElement = "<CadrelleToolbar>\r\n\t<Buttons/>\r\n</CadrelleToolbar>";

// A cadrel.ini naming the toolbar document.
std::string CadrelIni(const std::string& documentPath)
{
    return "[Toolbar]\r\nVisible=1\r\nPath=" + documentPath + "\r\n";
}

// ---------------------------------------------------------------------------
// The test set-up

// Every test starts from a fresh workstation without host programs, with
// SWDIR and DATADIR set and no host user name.
class InstallerTest : public testing::Test {
protected:
    void SetUp() override { m_workstation.Reset(); }

    Workstation m_workstation;
};

// The installer is asked to end, as a user who has seen the dialog would.
void Cancel(const Process& installer, HWND dialog)
{
    Click(dialog, kIdCancel);
    installer.WaitForExit();
}

// Values of the test program's environment, which a started program
// inherits, changed until the end of the scope.
struct EnvironmentValue {
    std::string name;
    std::optional<std::string> value;  // nothing: unset
};

class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<EnvironmentValue>& values)
    {
        for (const EnvironmentValue& value : values) {
            m_saved.push_back({value.name, Get(value.name)});
            Set(value);
        }
    }
    ~ScopedEnvironment()
    {
        for (const EnvironmentValue& value : m_saved)
            Set(value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static std::optional<std::string> Get(const std::string& name)
    {
        const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (size == 0)
            return std::nullopt;
        std::string value(size, '\0');
        value.resize(GetEnvironmentVariableA(name.c_str(), value.data(), size));
        return value;
    }
    static void Set(const EnvironmentValue& value)
    {
        const char* text = value.value ? value.value->c_str() : nullptr;
        if (!SetEnvironmentVariableA(value.name.c_str(), text) && text)
            Fail("cannot set the environment variable " + value.name, true);
    }

    std::vector<EnvironmentValue> m_saved;
};

// A file opened without sharing, as the host application holds its
// document while it runs; nothing for an empty path.
std::unique_ptr<HeldFile> HoldOpen(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return std::make_unique<HeldFile>(path, GENERIC_READ | GENERIC_WRITE, 0);
}

// ---------------------------------------------------------------------------
// The detection: one workstation a case

struct DetectionCase {
    const char* name;
    Arrange arrange;
    DialogState expected;
    // Set for the installer's start only.
    std::vector<EnvironmentValue> environment = {};
    // Held open without sharing while the installer starts.
    std::string heldOpen = {};
};

void PrintTo(const DetectionCase& detectionCase, std::ostream* os) { *os << detectionCase.name; }

// The installer's ProgramFiles; a 64-bit process takes it from ProgramW6432,
// so both are set, or both unset.
std::vector<EnvironmentValue> ProgramFiles(const std::optional<std::string>& folder)
{
    return {{"ProgramFiles", folder}, {"ProgramW6432", folder}};
}

const std::string kPrograms = "C:\\Tessaly\\Programs";
const std::string kBrowser = kPrograms + "\\Internet Explorer\\iexplore.exe";

// One host program in the software folder.
Arrange Program(const std::string& name, const std::optional<HostVersion>& version)
{
    return [=](const Workstation& w) { w.AddHostProgram(name, version); };
}

// tmlogon.exe and its display settings file with these Companions lines.
// The file version differs from the product version, which is the one that
// counts for the terminal application.
Arrange Terminal(const std::string& productVersion, const std::string& companions = "")
{
    return [=](const Workstation& w) {
        w.AddHostProgram("tmlogon.exe", HostVersion{"9.9.9.9", productVersion});
        WriteDisplayIni(companions);
    };
}

// cadrel.exe, and these files (path and bytes) in new or existing folders.
Arrange CadrelWith(const std::map<std::string, std::string>& files)
{
    return [=](const Workstation& w) {
        AddCadrel(w);
        for (const auto& [path, bytes] : files) {
            MakeFolders(path.substr(0, path.find_last_of('\\')));
            WriteBytes(path, bytes);
        }
    };
}

// The same, for a host user.
Arrange CadrelWithUser(const std::map<std::string, std::string>& files)
{
    return [=](const Workstation& w) {
        SetWinIniValue("Tallowmere", "username", "agent1");
        CadrelWith(files)(w);
    };
}

// Changes a WIN.INI [Tallowmere] value, then sets up the rest.
Arrange WithTallowmereValue(const std::string& key, const std::optional<std::string>& value,
                            const Arrange& rest)
{
    return [=](const Workstation& w) {
        SetWinIniValue("Tallowmere", key, value);
        rest(w);
    };
}

// A path of 258 characters, over the 255 of a fixed buffer and under the
// 260 that the ANSI file functions take; its folder stays under the 248
// that a folder path may have.
const std::string kLongPathDocument = [] {
    std::string path = kOtherFolder;
    for (char c = 'a'; path.size() + 30 < 240; ++c)
        path += std::string(29, c) + "\\";
    path += std::string(258 - path.size() - 4, 'x') + ".xml";
    return path;
}();
// One of 266 characters: past what the ANSI file functions take.
const std::string kTooLongPathDocument = kLongPathDocument.substr(0, kLongPathDocument.size() - 4) +
                                         std::string(8, 'y') + ".xml";
const std::string kAgentDocument = kOtherFolder + "Agent.xml";
const std::string kWorkstationDocument = kOtherFolder + "Workstation.xml";

const DetectionCase kDetectionCases[] = {
    // Finding the product.
    {"SwdirMissing", WithTallowmereValue("SWDIR", std::nullopt, AddCadrel),
     BlockedEarly(kNoProductNote)},
    {"SwdirEmpty", WithTallowmereValue("SWDIR", "", AddCadrel), BlockedEarly(kNoProductNote)},
    // A software folder that cannot be looked at says so: it is no sign
    // that no host is installed.
    {"SwdirOnUnreachableShare", WithTallowmereValue("SWDIR", "\\\\nohost\\share\\", AddCadrel),
     BlockedEarly("An unexpected error occurred while accessing \\\\nohost\\share\\cadrelle.exe." +
                  kNoAction)},
    {"OnlyTallowmereExe", Program("tallowmere.exe", HostVersion{"3.60", "3.60"}),
     BlockedEarly(kTerminalOnlyNote)},
    {"TmlogonExeWinsOverTallowmereExe",
     [](const Workstation& w) {
         w.AddHostProgram("tallowmere.exe", HostVersion{"3.60", "3.60"});
         Terminal("3.60")(w);
     },
     Ready(kTerminalLine, "Tallowmere")},
    {"NoHostProgram", [](const Workstation&) {}, BlockedEarly(kNoProgramNote)},
    {"SwdirWithoutTrailingBackslash", WithTallowmereValue("SWDIR", "C:\\Tessaly\\SW", AddCadrel),
     BlockedEarly(kNoProgramNote)},
    {"CadrelleExeIsTheDesktop", Program("cadrelle.exe", HostVersion{"5.0.1.0", "5.0"}),
     Ready(Line("Tessaly Desktop 5.0.1.0"), "Tessaly Desktop")},
    // The first in the order wins; its version is shown, never compared.
    {"CadrelleExeWinsOverCadrelExe",
     [](const Workstation& w) {
         w.AddHostProgram("cadrelle.exe", HostVersion{"02.10.0.0", "3.49"});
         AddCadrel(w);
     },
     Ready(Line("Tessaly Desktop 02.10.0.0"), "Tessaly Desktop")},
    {"CadrelExeIsCadrelle", AddCadrel, Ready(kCadrelLine, "Cadrelle")},
    // "2." does not compare below "03": the toolbar route, although the
    // menu route would find its item.
    {"CadrelExe2_1StaysCadrelle",
     [](const Workstation& w) {
         w.AddHostProgram("cadrel.exe", HostVersion{"2.1.0.0", "3.60"});
         WriteDisplayIni("Kindharbour=EXE\r\n");
     },
     Ready(Line("Cadrelle 2.1.0.0"), "Cadrelle")},
    // "02" does: the terminal application, judged by its product version on
    // the menu route.
    {"CadrelExe02IsTallowmere",
     [](const Workstation& w) {
         w.AddHostProgram("cadrel.exe", HostVersion{"02.10.0.0", "3.60"});
         WriteDisplayIni("Kindharbour=EXE\r\n");
     },
     Present(kTerminalLine, kMenuItemPresentNote)},
    {"CadrelExe02WithOldProductVersion", Program("cadrel.exe", HostVersion{"02.10.0.0", "3.49"}),
     BlockedEarly(TooOldNote("3.49"))},

    // Reading the version.
    {"NoVersionResource", Program("cadrel.exe", std::nullopt),
     BlockedEarly(UnknownVersionNote("Cadrelle", std::string(kSwDir) + "cadrel.exe"))},
    {"VersionInOtherStringTable",
     Program("tmlogon.exe", HostVersion{"9.9.9.9", "3.60", "040904E4"}),
     BlockedEarly(UnknownVersionNote("Tallowmere", std::string(kSwDir) + "tmlogon.exe"))},
    {"TerminalWithoutProductVersion", Program("tmlogon.exe", HostVersion{"9.9.9.9", std::nullopt}),
     BlockedEarly(UnknownVersionNote("Tallowmere", std::string(kSwDir) + "tmlogon.exe"))},
    {"CadrelExe02WithoutProductVersion",
     Program("cadrel.exe", HostVersion{"02.10.0.0", std::nullopt}),
     BlockedEarly(UnknownVersionNote("Tallowmere", std::string(kSwDir) + "cadrel.exe"))},
    // Versions are compared as texts: the first four characters against "3.50".
    {"TerminalEmptyVersionRefused", Terminal(""), BlockedEarly(TooOldNote(""))},
    {"Terminal3_5Refused", Terminal("3.5"), BlockedEarly(TooOldNote("3.5"))},
    {"Terminal3_49Refused", Terminal("3.49"), BlockedEarly(TooOldNote("3.49"))},
    {"Terminal10_0Refused", Terminal("10.0"), BlockedEarly(TooOldNote("10.0"))},
    {"Terminal3_50Accepted", Terminal("3.50"), Ready(Line("Tallowmere 3.50"), "Tallowmere")},
    {"Terminal3_50_1Accepted", Terminal("3.50.1"), Ready(Line("Tallowmere 3.50.1"), "Tallowmere")},
    {"Terminal3_6Accepted", Terminal("3.6"), Ready(Line("Tallowmere 3.6"), "Tallowmere")},
    {"Terminal4Accepted", Terminal("4"), Ready(Line("Tallowmere 4"), "Tallowmere")},

    // DATADIR, on both routes.
    {"ToolbarRouteWithoutDatadir", WithTallowmereValue("DATADIR", std::nullopt, AddCadrel),
     Blocked(kCadrelLine, kNoDataDirNote)},
    {"MenuRouteWithEmptyDatadir", WithTallowmereValue("DATADIR", "", Terminal("3.60")),
     Blocked(kTerminalLine, kNoDataDirNote)},

    // The menu route.
    {"NoDisplaySettingsFile", Program("tmlogon.exe", HostVersion{"9.9.9.9", "3.60"}),
     Blocked(kTerminalLine, UnableToFindNote(kDisplayIni))},
    {"NoProgramFiles", Terminal("3.60"), Blocked(kTerminalLine, kNoProgramFilesNote),
     ProgramFiles(std::nullopt)},
    {"EmptyProgramFiles", Terminal("3.60"), Blocked(kTerminalLine, kNoProgramFilesNote),
     ProgramFiles("")},
    {"NoBrowser",
     [](const Workstation& w) {
         Terminal("3.60")(w);
         MakeFolders(kPrograms);
     },
     Blocked(kTerminalLine, UnableToFindNote(kBrowser)), ProgramFiles(kPrograms)},
    {"BrowserUnderProgramFiles",
     [](const Workstation& w) {
         Terminal("3.60")(w);
         MakeFolders(kPrograms + "\\Internet Explorer");
         WriteBytes(kBrowser, "");
     },
     Ready(kTerminalLine, "Tallowmere"), ProgramFiles(kPrograms)},
    // Only an install needs the browser.
    {"MenuItemPresentWithoutProgramFiles", Terminal("3.60", "Kindharbour=EXE\r\n"),
     RemoveOnly(kTerminalLine, kNoProgramFilesRemoveNote), ProgramFiles(std::nullopt)},
    {"MenuItemPresentWithoutBrowser",
     [](const Workstation& w) {
         Terminal("3.60", "Kindharbour=EXE\r\n")(w);
         MakeFolders(kPrograms);
     },
     RemoveOnly(kTerminalLine, UnableToFindRemoveNote(kBrowser)), ProgramFiles(kPrograms)},
    {"MenuItemPresent", Terminal("3.60", "Kindharbour=EXE\r\n"),
     Present(kTerminalLine, kMenuItemPresentNote)},
    {"MenuItemWithAnyValue", Terminal("3.60", "Kindharbour=Other\r\n"),
     Present(kTerminalLine, kMenuItemPresentNote)},
    {"MenuItemWithEmptyValue",
     Terminal("3.60", "Kindharbour=\r\n[Kindharbour]\r\nexe=KindHarb.exe\r\n"),
     Ready(kTerminalLine, "Tallowmere")},
    {"MenuItemAbsent", Terminal("3.60"), Ready(kTerminalLine, "Tallowmere")},

    // The toolbar route.
    {"DocumentWithOwnButton", CadrelWith({{kDocument, kWithOwnButton}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    {"DesktopDocumentWithOwnButton",
     [](const Workstation& w) {
         w.AddHostProgram("cadrelle.exe", HostVersion{"5.0.1.0", "5.0"});
         WriteBytes(kDocument, kWithOwnButton);
     },
     Present(Line("Tessaly Desktop 5.0.1.0"), ButtonPresentNote("Tessaly Desktop"))},
    {"Utf16DocumentWithOwnButton", CadrelWith({{kDocument, Utf16(kWithOwnButton)}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    {"DocumentWithoutOwnButton", CadrelWith({{kDocument, kWithoutOwnButton}}),
     Ready(kCadrelLine, "Cadrelle")},
    {"Utf16DocumentWithEmptyButtonsElement", CadrelWith({{kDocument, Utf16(kEmptyButtonsElement)}}),
     Ready(kCadrelLine, "Cadrelle")},
    {"NarrowDocumentWithEmptyButtonsElement", CadrelWith({{kDocument, kEmptyButtonsElement}}),
     Ready(kCadrelLine, "Cadrelle")},
    // Read whole, however long.
    {"LongDocument", CadrelWith({{kDocument, kLongWithOwnButton}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    {"DocumentNotParsable", CadrelWith({{kDocument, kNotAToolbar}}),
     Blocked(kCadrelLine, UnableToParseNote(kDocument))},
    // Not XML: the parser gives no text, whatever the file says.
    {"TextMentioningButtonsNotParsable", CadrelWith({{kDocument, "Buttons\r\n"}}),
     Blocked(kCadrelLine, UnableToParseNote(kDocument))},
    {"DocumentHeldOpen", CadrelWith({{kDocument, kWithOwnButton}}),
     Blocked(kCadrelLine, SharingViolationNote(kDocument)), {}, kDocument},
    {"DocumentIsAFolder",
     [](const Workstation& w) {
         CadrelWith({{Workstation::CadrelIni(), CadrelIni(kOtherFolder + "Folder.xml")}})(w);
         MakeFolders(kOtherFolder + "Folder.xml");
     },
     Blocked(kCadrelLine, "Access to " + kOtherFolder + "Folder.xml was denied." + kNoAction)},

    // Where the toolbar document is.  The default document, when it is not
    // the one meant, is one that would give another note.
    {"UserSettingsNameTheDocument",
     CadrelWithUser({{kUserFolder + "cadrel.ini", CadrelIni(kAgentDocument)},
                     {kAgentDocument, kWithOwnButton},
                     {kDocument, kNotAToolbar}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    // No fall-back to the workstation's settings.
    {"UserWithoutSettingsTakesDefaultDocument",
     CadrelWithUser({{Workstation::CadrelIni(), CadrelIni(kWorkstationDocument)},
                     {kWorkstationDocument, kWithOwnButton},
                     {kDocument, kNotAToolbar}}),
     Blocked(kCadrelLine, UnableToParseNote(kDocument))},
    {"WorkstationSettingsNameTheDocument",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni(kWorkstationDocument)},
                 {kWorkstationDocument, kNotAToolbar},
                 {kDocument, kWithOwnButton}}),
     Blocked(kCadrelLine, UnableToParseNote(kWorkstationDocument))},
    {"EmptyPathTakesDefaultDocument",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni("")}, {kDocument, kWithOwnButton}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    // A named document that does not exist yet is the one an install would
    // create: no fall-back to the default document.
    {"NamedDocumentMissing",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni(kOtherFolder + "Missing.xml")},
                 {kDocument, kWithOwnButton}}),
     Ready(kCadrelLine, "Cadrelle")},
    // A Path longer than 255 characters is read whole: cut, it would name
    // a missing document, which an install would create anew.
    {"LongPathReadWhole",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni(kLongPathDocument)},
                 {kLongPathDocument, kWithOwnButton}}),
     Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    // A Path of MAX_PATH characters or more names no file the installer
    // can look at: refused, not taken for a missing document.
    {"TooLongPathRefused",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni(kTooLongPathDocument)}, {kDocument, kWithOwnButton}}),
     Blocked(kCadrelLine, kTooLongPathDocument + " contains an invalid path." + kNoAction)},
    // A relative Path would be taken from whatever folder the installer was
    // started in.
    {"RelativePathRefused",
     CadrelWith({{Workstation::CadrelIni(), CadrelIni("Bars\\CAToolbar.xml")}, {kDocument, kWithOwnButton}}),
     Blocked(kCadrelLine, "Bars\\CAToolbar.xml contains an invalid path." + kNoAction)},
};

class DetectionTest : public InstallerTest, public testing::WithParamInterface<DetectionCase> {};

INSTANTIATE_TEST_SUITE_P(Installer, DetectionTest, testing::ValuesIn(kDetectionCases),
                         [](const testing::TestParamInfo<DetectionCase>& info) {
                             return std::string(info.param.name);
                         });

// Cancel then ends the program, and nothing has changed on disk.
TEST_P(DetectionTest, ShowsWhatItFound)
{
    const DetectionCase& detectionCase = GetParam();
    if (std::string(detectionCase.name) == "SwdirOnUnreachableShare") {
        E2E_SKIP_ON_WINDOWS(kUnreachableShareOnWindows);
    }
    detectionCase.arrange(m_workstation);
    const Snapshot before = TakeSnapshot();
    {
        const std::unique_ptr<HeldFile> held = HoldOpen(detectionCase.heldOpen);
        std::optional<Process> installer;
        {
            ScopedEnvironment environment(detectionCase.environment);
            installer.emplace(Workstation::StartInstaller());
        }
        const InstallerView view = WaitForInstaller(*installer);

        EXPECT_EQ(StateOf(view), detectionCase.expected);
        Cancel(*installer, view.dialog);
    }
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

// Remove, offered without the browser, takes the menu item out.
TEST_F(InstallerTest, MenuItemIsRemovedWithoutTheBrowser)
{
    Terminal("3.60", "Kindharbour=EXE\r\n")(m_workstation);
    WriteBytes(Workstation::Launcher(), "an older KindHarb.exe");
    std::optional<Process> installer;
    {
        ScopedEnvironment environment(ProgramFiles(std::nullopt));
        installer.emplace(Workstation::StartInstaller());
    }
    const InstallerView view = WaitForInstaller(*installer);
    ASSERT_EQ(StateOf(view), RemoveOnly(kTerminalLine, kNoProgramFilesRemoveNote));

    Click(view.dialog, kIdRemove);
    EXPECT_EQ(AnswerMessageBox(*installer), kMenuItemRemoved);
    installer->WaitForExit();
    EXPECT_EQ(ReadBytes(kDisplayIni), "[Display]\r\nFont=Arial\r\n[DELVA_COMPANIONS]\r\nNotes=EXE\r\n");
    EXPECT_FALSE(Exists(Workstation::Launcher()));
}

// ---------------------------------------------------------------------------
// Host files that an action would rewrite lose their read-only and hidden
// attributes when the dialog opens, and keep them lost.

const DWORD kLocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

struct WritableCase {
    const char* name;
    Arrange arrange;
    std::string file;
    DWORD attributes;
    DialogState expected;
};

void PrintTo(const WritableCase& writableCase, std::ostream* os) { *os << writableCase.name; }

const WritableCase kWritableCases[] = {
    {"ReadOnlyDocument", CadrelWith({{kDocument, kWithOwnButton}}), kDocument,
     FILE_ATTRIBUTE_READONLY, Present(kCadrelLine, ButtonPresentNote("Cadrelle"))},
    {"ReadOnlyHiddenUtf16Document", CadrelWith({{kDocument, Utf16(kWithoutOwnButton)}}), kDocument,
     kLocking, Ready(kCadrelLine, "Cadrelle")},
    {"ReadOnlyDisplaySettings", Terminal("3.60"), kDisplayIni, FILE_ATTRIBUTE_READONLY,
     Ready(kTerminalLine, "Tallowmere")},
    {"ReadOnlyHiddenDisplaySettings", Terminal("3.60", "Kindharbour=EXE\r\n"), kDisplayIni,
     kLocking, Present(kTerminalLine, kMenuItemPresentNote)},
};

class WritableTest : public InstallerTest, public testing::WithParamInterface<WritableCase> {};

INSTANTIATE_TEST_SUITE_P(Installer, WritableTest, testing::ValuesIn(kWritableCases),
                         [](const testing::TestParamInfo<WritableCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(WritableTest, FileIsWritableOnceTheDialogIsOpenEvenAfterCancel)
{
    const WritableCase& writableCase = GetParam();
    writableCase.arrange(m_workstation);
    const std::string bytes = ReadBytes(writableCase.file).value();
    SetAttributes(writableCase.file, writableCase.attributes);
    ASSERT_EQ(Attributes(writableCase.file) & writableCase.attributes, writableCase.attributes);

    Process installer = Workstation::StartInstaller();
    const InstallerView view = WaitForInstaller(installer);
    EXPECT_EQ(StateOf(view), writableCase.expected);
    EXPECT_EQ(Attributes(writableCase.file) & kLocking, 0u);

    Cancel(installer, view.dialog);
    EXPECT_EQ(Attributes(writableCase.file) & kLocking, 0u);
    EXPECT_EQ(ReadBytes(writableCase.file), bytes);
}

// ---------------------------------------------------------------------------
// The dialog around the detection

// A workstation where the detection changes nothing: a toolbar with the
// Kindharbour button, so that both OK and Remove are offered.
const Arrange kButtonPresent =
    CadrelWith({{Workstation::CadrelIni(), CadrelIni("")}, {kDocument, kWithOwnButton}});
const DialogState kButtonPresentState = Present(kCadrelLine, ButtonPresentNote("Cadrelle"));

TEST_F(InstallerTest, MainDialogShowsCaptionIntroductionAndTaskBarButton)
{
    kButtonPresent(m_workstation);
    Process installer = Workstation::StartInstaller();
    const InstallerView view = WaitForInstaller(installer);

    EXPECT_EQ(Text(view.dialog), "Kindharbour Install");
    EXPECT_EQ(ItemText(view.dialog, kIdIntro),
              "This installation program is intended for Tessaly Desktop, Cadrelle, or Tallowmere "
              "3.5 users who would like to add a toolbar or menu item that automatically takes "
              "them to the Kindharbour website.");
    EXPECT_EQ(StateOf(view), kButtonPresentState);
    EXPECT_TRUE(ExStyle(view.dialog) & WS_EX_APPWINDOW);
    EXPECT_EQ(ItemText(view.dialog, kIdCancel), "Cancel");
    EXPECT_TRUE(IsEnabled(Item(view.dialog, kIdCancel)));
    Cancel(installer, view.dialog);
}

// The About item, last in the system menu after a separator, opens the
// About box; closing it returns to the main dialog as it was.
TEST_F(InstallerTest, AboutBoxReturnsToTheDialogUnchanged)
{
    kButtonPresent(m_workstation);
    Process installer = Workstation::StartInstaller();
    const InstallerView before = WaitForInstaller(installer);

    const std::vector<MenuItem> items = SystemMenu(before.dialog);
    ASSERT_GE(items.size(), 2u);
    EXPECT_TRUE(items[items.size() - 2].separator);
    EXPECT_EQ(items.back().id, 0x0010u);
    EXPECT_EQ(items.back().text, "&About Tessaly Leisure Toolbar/Menu Utility...");

    SysCommand(before.dialog, 0x0010);
    HWND about = WaitForDialog(installer, "About KindharbourAddon");
    std::vector<std::string> texts;
    for (HWND child : Children(about))
        texts.push_back(Text(child));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Kindharbour Install - Version 1.0"),
              texts.end());
    Click(about, IDOK);
    WaitUntilClosed(about);

    const InstallerView after = WaitForInstaller(installer);
    EXPECT_EQ(after.dialog, before.dialog);
    EXPECT_EQ(StateOf(after), StateOf(before));
    EXPECT_EQ(StateOf(after), kButtonPresentState);
    Cancel(installer, after.dialog);
}

struct Dismissal {
    const char* name;
    std::function<void(HWND)> give;
};

void PrintTo(const Dismissal& dismissal, std::ostream* os) { *os << dismissal.name; }

class DismissalTest : public InstallerTest, public testing::WithParamInterface<Dismissal> {};

INSTANTIATE_TEST_SUITE_P(
    Installer, DismissalTest,
    testing::Values(Dismissal{"CancelButton", [](HWND dialog) { Click(dialog, kIdCancel); }},
                    Dismissal{"EscKey", [](HWND dialog) { PressKey(dialog, VK_ESCAPE); }},
                    Dismissal{"CloseBox", [](HWND dialog) { SysCommand(dialog, SC_CLOSE); }}),
    [](const testing::TestParamInfo<Dismissal>& info) { return std::string(info.param.name); });

TEST_P(DismissalTest, EndsTheProgramWithoutAnyChange)
{
    kButtonPresent(m_workstation);
    const Snapshot before = TakeSnapshot();
    Process installer = Workstation::StartInstaller();
    const InstallerView view = WaitForInstaller(installer);
    ASSERT_EQ(StateOf(view), kButtonPresentState);

    GetParam().give(view.dialog);
    installer.WaitForExit();
    installer.WaitForAllToEnd();
    EXPECT_EQ(ChangedFiles(before, TakeSnapshot()), std::vector<std::string>{});
}

}  // namespace
