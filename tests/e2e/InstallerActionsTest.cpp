// End-to-end tests of the installer's actions, KindharbourAddon.exe run
// under Wine on a workstation of the host suite: OK (install or replace) and
// Remove on the toolbar route and on the menu route, as the user presses
// them.  Each test states the message box the user sees (its text and its
// icon), whether the dialog ends or stays open, and what is and is not
// changed on disk afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ExpectedTexts.h"
#include "Files.h"
#include "HostSettings.h"
#include "LogEvents.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "ToolbarDocuments.h"
#include "Utf16Documents.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------
// What the user reads

std::string PictureCopyFailed(DWORD code)
{
    return "Unable to replace the button image due to an error:\r\t" + SystemText(code);
}

// ---------------------------------------------------------------------------
// Message boxes: the text, and which of the system's icons they show.  The
// icon is told by its pixels: the test program shows the system's boxes
// itself once and compares the installer's icon with theirs.

enum class Icon { exclamation, stop, other };

struct Box {
    std::string text;
    Icon icon;
    bool operator==(const Box& other) const { return text == other.text && icon == other.icon; }
};

void PrintTo(const Box& box, std::ostream* out)
{
    static const char* const kIconNames[] = {"exclamation", "stop", "other"};
    *out << kIconNames[static_cast<int>(box.icon)] << " icon, text "
         << testing::PrintToString(box.text);
}

// The boxes the actions show: no icon asked for, so the exclamation mark.
Box Says(const std::string& text) { return {text, Icon::exclamation}; }
// The framework's own report of a file error that no handler caught.
Box Stops(const std::string& text) { return {text, Icon::stop}; }

using Pixels = std::vector<DWORD>;

HWND IconControl(HWND box)
{
    for (HWND child : Children(box))
        if (ClassName(child) == "Static" && (Style(child) & SS_TYPEMASK) == SS_ICON)
            return child;
    return nullptr;
}

// The control as it stands on the screen.
Pixels Capture(HWND control)
{
    RECT area{};
    GetWindowRect(control, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    Pixels pixels;
    if (bits)
        pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + width * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The icon of a message box of this type, shown by the test program.
Pixels ReferenceIcon(UINT type)
{
    const std::string caption = "Reference icon " + std::to_string(type);
    std::thread shower([&] { MessageBoxA(nullptr, "", caption.c_str(), MB_OK | type); });
    HWND box = nullptr;
    PollUntil([&] { return (box = FindDialog(GetCurrentProcessId(), caption)) != nullptr; },
              kPatience);
    Pixels pixels;
    if (box) {
        // Drawn once it shows more than its background.
        PollUntil(
            [&] {
                pixels = Capture(IconControl(box));
                return std::any_of(pixels.begin(), pixels.end(),
                                   [&](DWORD p) { return p != pixels.front(); });
            },
            kPatience);
        // Posted until the box is gone: on a busy machine Wine may still be
        // setting the box up when the first one comes, and drop it, and the
        // join below would wait for ever.
        PollUntil(
            [&] {
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return !IsWindow(box);
            },
            kPatience);
    }
    shower.join();
    if (!box)
        Fail("the reference box " + caption + " did not appear");
    return pixels;
}

Icon IconOf(HWND box)
{
    static const Pixels exclamation = ReferenceIcon(MB_ICONEXCLAMATION);
    static const Pixels stop = ReferenceIcon(MB_ICONHAND);
    HWND control = IconControl(box);
    if (!control)
        return Icon::other;
    Icon icon = Icon::other;
    PollUntil(
        [&] {
            const Pixels shown = Capture(control);
            icon = shown == exclamation ? Icon::exclamation
                   : shown == stop      ? Icon::stop
                                        : Icon::other;
            return icon != Icon::other;
        },
        kPatience);
    return icon;
}

// ---------------------------------------------------------------------------
// Runs of the installer

struct InstallerRun {
    Process process;
    InstallerView view;
};

InstallerRun OpenInstaller(Process process = Workstation::StartInstaller())
{
    InstallerView view = WaitForInstaller(process);
    return {std::move(process), view};
}

// The dialog's button pressed, and the message box that follows read and
// answered with its OK.
Box Press(const InstallerRun& run, int button)
{
    Click(run.view.dialog, button);
    HWND box = WaitForDialog(run.process, kMessageBoxCaption);
    Box shown{ItemText(box, kMessageBoxTextId), IconOf(box)};
    Click(box, IDOK);
    WaitUntilClosed(box);
    return shown;
}

// Files held by the running test; let go when it ends.
std::vector<std::unique_ptr<HeldFile>> g_held;

// Held open for reading without any sharing, as the host holds a file in
// use: every other open fails with a sharing violation.
void HoldExclusively(const std::string& path)
{
    g_held.push_back(std::make_unique<HeldFile>(path, GENERIC_READ, 0));
}

// Held open for reading by a program that lets others read it but not
// write it: the profile functions can read a settings file, but their
// writes fail with a sharing violation.  (A read-only file would not do:
// Wine lets the profile functions rewrite it.)
void HoldAgainstWriting(const std::string& path)
{
    g_held.push_back(std::make_unique<HeldFile>(path, GENERIC_READ, FILE_SHARE_READ));
}

// Held open for reading by a program that lets others read and write the
// file but not rename or delete it: the installer can read it and open it
// for writing, but the system refuses to put another file in its place.
// (A handle that only reads attributes holds nothing back: the file may
// be renamed away under it.)
void HoldAgainstReplacing(const std::string& path)
{
    g_held.push_back(std::make_unique<HeldFile>(path, GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE));
}

// Left-overs of the document's rewriting: its temporary files.
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    return Names(folder, "khb*.tmp");
}

// The workstation user's toolbar document, and Visible in their cadrel.ini.
std::string DocumentPath() { return Workstation::ToolbarDocument(); }
std::optional<std::string> Visible()
{
    return IniValue(Workstation::CadrelIni(), "Toolbar", "Visible");
}

// ---------------------------------------------------------------------------
// Toolbar documents

// Other people's buttons, the first laid out in a way of its own and with a
// character of the ANSI code page beyond ASCII.
const std::string kMailButton =
    "  <Button>  <Picture>C:\\Apps\\mail.bmp</Picture><ActionType>E</ActionType>"
    "<Action>C:\\Apps\\mail.exe</Action>\n"
    "     <ToolTip>Mail &amp; r\xE9servations</ToolTip></Button>\n";
// Not a Kindharbour button: the word in other letters' case in the tool
// tip, and in its own case only before the tool tip.
const std::string kLookalikeButton =
    Button("C:\\Kindharbour\\kh.bmp", "C:\\Kindharbour\\kh.exe", "kindharbour donations");

// The text of a UTF-16 document whose characters are all ASCII; nothing for
// any other bytes.
std::optional<std::string> Utf16Text(const std::optional<std::string>& bytes)
{
    if (!bytes || bytes->size() % 2 || bytes->compare(0, 2, "\xFF\xFE") != 0)
        return std::nullopt;
    std::string text;
    for (size_t i = 2; i < bytes->size(); i += 2) {
        if ((*bytes)[i + 1] != '\0' || ((*bytes)[i] & 0x80))
            return std::nullopt;
        text += (*bytes)[i];
    }
    return text;
}

// ---------------------------------------------------------------------------
// The fixture: a fresh workstation for every test.

class InstallerActionsTest : public testing::Test {
protected:
    void SetUp() override { m_workstation.Reset(); }
    void TearDown() override { g_held.clear(); }

    void AddToolbarHost() const
    {
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
    }

    void AddMenuHost() const
    {
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        WriteBytes(Workstation::DisplayIni(), kDisplaySettings);
    }

    static bool LauncherCopied()
    {
        return ReadBytes(Workstation::Launcher()) == ReadBytes(Workstation::BuiltLauncher());
    }
    static bool PictureCopied()
    {
        return ReadBytes(Workstation::Picture()) == ReadBytes(Workstation::ShippedPicture());
    }

    Workstation m_workstation;
};

// Registers the browser's stand-in once per test program.
class ShellOpenRecorder : public testing::Environment {
public:
    void SetUp() override { RegisterOpenRecorder(PathFromTestProgram("recorder.exe")); }
};
[[maybe_unused]] testing::Environment* const recorder =
    testing::AddGlobalTestEnvironment(new ShellOpenRecorder);

// The text of the first element of this name in a narrow document.
std::string ElementText(const std::string& document, const std::string& name)
{
    const std::string open = "<" + name + "><![CDATA[";
    const size_t begin = document.find(open);
    const size_t end = document.find("]]>", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return "";
    return document.substr(begin + open.size(), end - begin - open.size());
}

// ---------------------------------------------------------------------------
// Typical runs: install, use, remove

TEST_F(InstallerActionsTest, ToolbarButtonIsAddedStartsTheLauncherAndIsRemoved)
{
    AddToolbarHost();
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);

    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(run.view.note, ReadyNote("Cadrelle"));
        EXPECT_TRUE(run.view.okEnabled);
        EXPECT_EQ(run.view.okCaption, "OK");
        EXPECT_FALSE(run.view.removeVisible);

        EXPECT_EQ(Press(run, kIdOk), Says(kButtonAdded));
        run.process.WaitForExit();
    }
    const std::string document = ReadBytes(DocumentPath()).value_or("");
    EXPECT_EQ(document, kFirstInstallDocument);
    EXPECT_TRUE(LauncherCopied());
    EXPECT_TRUE(PictureCopied());
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_EQ(Visible(), "1");

    // The host starts what the button's action names: the launcher, which
    // opens the built-in donation page on "Yes".
    const std::string action = ElementText(document, "Action");
    ASSERT_EQ(action, Workstation::Launcher());
    {
        Process launcher = Process::Start(action);
        Click(WaitForDialog(launcher, "Kindharbour"), IDOK);
        launcher.WaitForExit();
        launcher.WaitForAllToEnd();
    }
    EXPECT_EQ(ReadBytes(Workstation::LauncherSettings()),
              "[Settings]\r\nUrl=" + kBuiltInAddress + "\r\n");
    EXPECT_EQ(Opened(), std::vector<std::string>{kBuiltInAddress});

    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(run.view.note, ButtonPresentNote("Cadrelle"));
        EXPECT_EQ(run.view.okCaption, "Re&place");
        EXPECT_TRUE(run.view.removeVisible);

        EXPECT_EQ(Press(run, kIdRemove), Says(kButtonRemoved));
        run.process.WaitForExit();
    }
    EXPECT_FALSE(Exists(DocumentPath()));
    EXPECT_EQ(Visible(), "0");
    EXPECT_FALSE(Exists(Workstation::Launcher()));
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_TRUE(PictureCopied()) << "the picture stays";
}

TEST_F(InstallerActionsTest, MenuItemIsAddedAndRemovedLeavingTheRestOfTheSettings)
{
    AddMenuHost();
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    // Files of the toolbar route, which the menu route never touches.
    const std::string toolbarDocument = Crlf(Document(kFaresButton));
    const std::string cadrelIni = "[Toolbar]\r\nVisible=0\r\n";
    WriteBytes(DocumentPath(), toolbarDocument);
    WriteBytes(Workstation::CadrelIni(), cadrelIni);

    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(run.view.note, ReadyNote("Tallowmere"));
        EXPECT_EQ(run.view.okCaption, "OK");
        EXPECT_FALSE(run.view.removeVisible);

        EXPECT_EQ(Press(run, kIdOk), Says(kMenuItemAdded));
        run.process.WaitForExit();
    }
    // The list key goes to the end of its section, the entry's own section
    // to the end of the file, its keys in the order written.
    EXPECT_EQ(ReadBytes(Workstation::DisplayIni()),
              "[Display]\r\nFont=Arial\r\n"
              "[DELVA_COMPANIONS]\r\nNotes=EXE\r\nKindharbour=EXE\r\n"
              "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n"
              "[Kindharbour]\r\nexe=KindHarb.exe\r\nMenu=Kindharbour\r\nMenuOffset=63\r\n");
    EXPECT_TRUE(LauncherCopied());
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_FALSE(Exists(Workstation::Picture()));
    EXPECT_EQ(ReadBytes(DocumentPath()), toolbarDocument);
    EXPECT_EQ(ReadBytes(Workstation::CadrelIni()), cadrelIni);

    // Remove takes the entry's whole section, with keys of others too.
    SetIniValue(Workstation::DisplayIni(), "Kindharbour", "Icon", "kindharbour.ico");
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(run.view.note, kMenuItemPresentNote);
        EXPECT_EQ(run.view.okCaption, "Re&place");
        EXPECT_TRUE(run.view.removeVisible);

        EXPECT_EQ(Press(run, kIdRemove), Says(kMenuItemRemoved));
        run.process.WaitForExit();
    }
    EXPECT_EQ(ReadBytes(Workstation::DisplayIni()), kDisplaySettings);
    EXPECT_FALSE(Exists(Workstation::Launcher()));
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_EQ(ReadBytes(DocumentPath()), toolbarDocument);
    EXPECT_EQ(ReadBytes(Workstation::CadrelIni()), cadrelIni);
}

// ---------------------------------------------------------------------------
// Install failures that leave the dialog open, so that the user can put
// things right and press OK again.

TEST_F(InstallerActionsTest, LauncherInUseKeepsTheDialogOpenUntilOkIsPressedAgain)
{
    AddToolbarHost();
    WriteBytes(Workstation::Launcher(), kOldLauncher);
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    HoldExclusively(Workstation::Launcher());

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(Press(run, kIdOk), Says(LauncherCopyFailed(ERROR_SHARING_VIOLATION)));
    EXPECT_TRUE(IsVisible(run.view.dialog));
    g_held.clear();
    EXPECT_EQ(ReadBytes(Workstation::Launcher()), kOldLauncher);
    EXPECT_EQ(ReadBytes(Workstation::LauncherSettings()), kOldSettings);
    EXPECT_FALSE(Exists(Workstation::Picture()));
    EXPECT_FALSE(Exists(DocumentPath()));

    EXPECT_EQ(Press(run, kIdOk), Says(kButtonAdded));
    run.process.WaitForExit();
    EXPECT_TRUE(LauncherCopied());
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_EQ(ReadBytes(DocumentPath()), kFirstInstallDocument);
}

TEST_F(InstallerActionsTest, NewDocumentInMissingFolderIsReportedAndTheDialogStaysOpen)
{
    const std::string folder = "C:\\NoSuchFolder";
    const std::string document = folder + "\\CAToolbar.xml";
    DeleteTree(folder);
    AddToolbarHost();
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", document);

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(run.view.note, ReadyNote("Cadrelle"));
    EXPECT_EQ(Press(run, kIdOk), Stops(document + " contains an invalid path."));
    EXPECT_TRUE(IsVisible(run.view.dialog));
    // Seen before the install's first change: nothing is done yet.
    EXPECT_FALSE(Exists(Workstation::Launcher()));
    EXPECT_FALSE(Exists(Workstation::Picture()));
    EXPECT_EQ(ReadBytes(Workstation::LauncherSettings()), kOldSettings);
    EXPECT_EQ(Visible(), std::nullopt);

    MakeFolders(folder);
    EXPECT_EQ(Press(run, kIdOk), Says(kButtonAdded));
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(document), kFirstInstallDocument);
    EXPECT_FALSE(Exists(DocumentPath()));
    DeleteTree(folder);
}

// ---------------------------------------------------------------------------
// Install failures that end the dialog.  What the install can see before
// its first change stops it there; past that, the action undoes nothing:
// what it did before the failure stays done, and nothing after it happens.

enum class Reached { nothing, launcherCopied, settingsDeleted, pictureCopied };

struct InstallFailure {
    const char* name;
    std::optional<std::string> document;  // before and, unchanged, after
    std::function<void()> prepare;        // before the installer starts
    std::function<void()> meanwhile;     // while its dialog is open, before OK
    std::function<std::string()> message;
    Reached reached;
};

const InstallFailure kInstallFailures[] = {
    {"SettingsFileReadOnly", std::nullopt,
     [] { SetAttributes(Workstation::LauncherSettings(), FILE_ATTRIBUTE_READONLY); }, [] {},
     [] { return std::string("Access to C:\\Tessaly\\SW\\KindHarb.ini was denied."); },
     Reached::launcherCopied},
    {"ArtworkFolderMissing", std::nullopt,
     [] { DeleteTree(std::string(kSwDir) + "Content\\Toolbar Artwork"); }, [] {},
     [] { return PictureCopyFailed(ERROR_PATH_NOT_FOUND); }, Reached::nothing},
    {"NoButtonsEndTag",
     Crlf("<CadrelleToolbar>\n\t<Buttons>\n" + kFaresButton + "</CadrelleToolbar>"), [] {}, [] {},
     [] {
         return "Unable to parse " + DocumentPath() + " - </Buttons> tag not found." + kNoAction;
     },
     Reached::nothing},
    // The parser's text names the element, which is enough for the
    // detection, but has no start tag to work from.
    {"EmptyButtonsElement", Crlf("<CadrelleToolbar>\n\t<Buttons/>\n</CadrelleToolbar>"), [] {},
     [] {}, [] { return "Unable to parse " + DocumentPath() + "." + kNoAction; },
     Reached::nothing},
    // Held while the install looks at it first: it stops there.
    {"DocumentInUse", Crlf(Document(kFaresButton)), [] {},
     [] { HoldExclusively(DocumentPath()); },
     [] { return "A sharing violation occurred while accessing " + DocumentPath() + "."; },
     Reached::nothing},
    // The new document is written beside the old one and cannot take its
    // place: the old one stays whole, and the new one goes away.  The
    // holder's reading already keeps the install's own exclusive reading
    // out, which the install meets in its look before its first change.
    {"DocumentCannotBeReplaced", Crlf(Document(kFaresButton)), [] {},
     [] { HoldAgainstReplacing(DocumentPath()); },
     [] { return "A sharing violation occurred while accessing " + DocumentPath() + "."; },
     Reached::nothing},
};

void PrintTo(const InstallFailure& c, std::ostream* out) { *out << c.name; }

class InstallFailureTest : public InstallerActionsTest,
                           public testing::WithParamInterface<InstallFailure> {};

INSTANTIATE_TEST_SUITE_P(Installer, InstallFailureTest, testing::ValuesIn(kInstallFailures),
                         [](const testing::TestParamInfo<InstallFailure>& info) {
                             return info.param.name;
                         });

TEST_P(InstallFailureTest, ReportsAndEndsKeepingWhatWasDone)
{
    const InstallFailure& c = GetParam();
    AddToolbarHost();
    WriteBytes(Workstation::Launcher(), kOldLauncher);
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    if (c.document)
        WriteBytes(DocumentPath(), *c.document);
    c.prepare();

    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.okEnabled) << run.view.note;
    c.meanwhile();
    EXPECT_EQ(Press(run, kIdOk), Says(c.message()));
    run.process.WaitForExit();
    g_held.clear();

    EXPECT_EQ(LauncherCopied(), c.reached >= Reached::launcherCopied);
    if (c.reached == Reached::nothing) {
        EXPECT_EQ(ReadBytes(Workstation::Launcher()), kOldLauncher);
    }
    EXPECT_EQ(ReadBytes(Workstation::LauncherSettings()),
              c.reached >= Reached::settingsDeleted ? std::nullopt
                                                    : std::optional<std::string>(kOldSettings));
    EXPECT_EQ(PictureCopied(), c.reached >= Reached::pictureCopied);
    EXPECT_EQ(ReadBytes(DocumentPath()), c.document);
    EXPECT_EQ(TemporaryFiles(kSwDir), std::vector<std::string>{});
    EXPECT_EQ(Visible(), std::nullopt);
}

// ---------------------------------------------------------------------------
// Remove failures.  The launcher goes first; the rest stays as it was.
// Most of these states cannot come out of the detection, so the files are
// changed while the dialog is open.

// Each starts from a document with the Kindharbour button and another one.
struct RemoveFailure {
    const char* name;
    std::function<void()> prepare;    // before the installer starts
    std::function<void()> meanwhile;  // while its dialog is open, before Remove
    std::function<std::string()> message;
    bool settingsDeleted;             // the launcher's settings file
    std::optional<std::string> documentAfter;
};

const RemoveFailure kRemoveFailures[] = {
    {"SettingsFileReadOnly",
     [] { SetAttributes(Workstation::LauncherSettings(), FILE_ATTRIBUTE_READONLY); }, [] {},
     [] { return std::string("Access to C:\\Tessaly\\SW\\KindHarb.ini was denied."); }, false,
     kOwnAndOther},
    {"ButtonGone", [] {}, [] { WriteBytes(DocumentPath(), kOtherOnly); },
     [] {
         return "Unable to find Kindharbour toobar button in " + DocumentPath() + "." + kNoAction;
     },
     true, kOtherOnly},
    {"DocumentGone", [] {}, [] { DeleteIfAny(DocumentPath()); },
     [] { return "Unable to locate " + DocumentPath() + "." + kNoAction; }, true, std::nullopt},
    {"DocumentInUse", [] {}, [] { HoldExclusively(DocumentPath()); },
     [] { return "A sharing violation occurred while accessing " + DocumentPath() + "."; }, true,
     kOwnAndOther},
    // As on install: the old document stays whole, the new one goes away.
    {"DocumentCannotBeReplaced", [] {}, [] { HoldAgainstReplacing(DocumentPath()); },
     [] { return "A sharing violation occurred while accessing " + DocumentPath() + "."; }, true,
     kOwnAndOther},
};

void PrintTo(const RemoveFailure& c, std::ostream* out) { *out << c.name; }

class RemoveFailureTest : public InstallerActionsTest,
                          public testing::WithParamInterface<RemoveFailure> {};

INSTANTIATE_TEST_SUITE_P(Installer, RemoveFailureTest, testing::ValuesIn(kRemoveFailures),
                         [](const testing::TestParamInfo<RemoveFailure>& info) {
                             return info.param.name;
                         });

TEST_P(RemoveFailureTest, ReportsAndEndsKeepingWhatWasDone)
{
    const RemoveFailure& c = GetParam();
    AddToolbarHost();
    WriteBytes(Workstation::Launcher(), kOldLauncher);
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    WriteBytes(Workstation::Picture(), "the picture");
    WriteBytes(DocumentPath(), kOwnAndOther);
    SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", "1");
    c.prepare();

    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.removeVisible) << run.view.note;
    c.meanwhile();
    EXPECT_EQ(Press(run, kIdRemove), Says(c.message()));
    run.process.WaitForExit();
    g_held.clear();

    EXPECT_FALSE(Exists(Workstation::Launcher()));
    EXPECT_EQ(Exists(Workstation::LauncherSettings()), !c.settingsDeleted);
    EXPECT_EQ(ReadBytes(DocumentPath()), c.documentAfter);
    EXPECT_EQ(TemporaryFiles(kSwDir), std::vector<std::string>{});
    EXPECT_EQ(Visible(), "1");
    EXPECT_EQ(ReadBytes(Workstation::Picture()), "the picture");
}

// ---------------------------------------------------------------------------
// A step that fails after the launcher was copied or deleted: the action
// says why and leaves a state that the same action, run again once the
// cause is gone, completes.  No Companions list key is left without its
// section, and the custom toolbar is hidden only once its document is gone.

std::string SharingViolation(const std::string& path)
{
    return "A sharing violation occurred while accessing " + path + ".";
}

// The files the case looks at: the toolbar document, Visible and the
// display settings (nothing: not there).
struct HostFiles {
    std::optional<std::string> document;
    std::optional<std::string> visible;
    std::optional<std::string> displaySettings;
    bool operator==(const HostFiles&) const = default;
};

void PrintTo(const HostFiles& files, std::ostream* out)
{
    const auto show = [](const std::optional<std::string>& bytes) {
        return bytes ? testing::PrintToString(*bytes) : std::string("(none)");
    };
    *out << "{document " << show(files.document) << ", Visible " << show(files.visible)
         << ", display settings " << show(files.displaySettings) << "}";
}

HostFiles ReadHostFiles()
{
    return {ReadBytes(DocumentPath()), Visible(), ReadBytes(Workstation::DisplayIni())};
}

struct StepFailure {
    const char* name;
    bool menu;        // the menu route; else the toolbar route
    int button;       // kIdOk or kIdRemove, pressed in both runs
    HostFiles before;
    std::function<void()> meanwhile;  // while the first dialog is open
    std::function<std::string()> message;
    HostFiles afterFailure;
    std::optional<HostFiles> afterRetry;  // nothing: the entry is gone, no retry offered
};

const std::string kOwnOnly = Crlf(Document(kOwnButton));

const StepFailure kStepFailures[] = {
    {"InstallMenuItemSettingsLocked", true, kIdOk, {std::nullopt, std::nullopt, kDisplaySettings},
     [] { HoldAgainstWriting(Workstation::DisplayIni()); },
     [] { return SharingViolation(Workstation::DisplayIni()); },
     {std::nullopt, std::nullopt, kDisplaySettings},
     HostFiles{std::nullopt, std::nullopt, kDisplaySettingsWithItem}},
    {"RemoveMenuItemSettingsLocked", true, kIdRemove,
     {std::nullopt, std::nullopt, kDisplaySettingsWithItem},
     [] { HoldAgainstWriting(Workstation::DisplayIni()); },
     [] { return SharingViolation(Workstation::DisplayIni()); },
     {std::nullopt, std::nullopt, kDisplaySettingsWithItem},
     HostFiles{std::nullopt, std::nullopt, kDisplaySettings}},
    {"InstallButtonCadrelIniLocked", false, kIdOk, {std::nullopt, "0", std::nullopt},
     [] { HoldAgainstWriting(Workstation::CadrelIni()); },
     [] { return SharingViolation(Workstation::CadrelIni()); },
     {kFirstInstallDocument, "0", std::nullopt},
     HostFiles{kFirstInstallDocument, "1", std::nullopt}},
    // The toolbar is hidden before its document is deleted: the document,
    // and with it the button, stays for the next remove.
    {"RemoveLastButtonCadrelIniLocked", false, kIdRemove, {kOwnOnly, "1", std::nullopt},
     [] { HoldAgainstWriting(Workstation::CadrelIni()); },
     [] { return SharingViolation(Workstation::CadrelIni()); },
     {kOwnOnly, "1", std::nullopt},
     HostFiles{std::nullopt, "0", std::nullopt}},
    {"RemoveLastButtonDocumentInUse", false, kIdRemove, {kOwnOnly, "1", std::nullopt},
     [] { HoldExclusively(DocumentPath()); },
     [] { return SharingViolation(DocumentPath()); },
     {kOwnOnly, "1", std::nullopt},
     HostFiles{std::nullopt, "0", std::nullopt}},
    {"RemoveButtonDocumentInUse", false, kIdRemove, {kOwnAndOther, "1", std::nullopt},
     [] { HoldExclusively(DocumentPath()); },
     [] { return SharingViolation(DocumentPath()); },
     {kOwnAndOther, "1", std::nullopt},
     HostFiles{kOtherOnly, "1", std::nullopt}},
};

void PrintTo(const StepFailure& c, std::ostream* out) { *out << c.name; }

class StepFailureTest : public InstallerActionsTest,
                        public testing::WithParamInterface<StepFailure> {};

INSTANTIATE_TEST_SUITE_P(Installer, StepFailureTest, testing::ValuesIn(kStepFailures),
                         [](const testing::TestParamInfo<StepFailure>& info) {
                             return info.param.name;
                         });

TEST_P(StepFailureTest, ReportsAndTheNextRunCompletes)
{
    const StepFailure& c = GetParam();
    if (c.menu) {
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
    } else {
        AddToolbarHost();
    }
    WriteBytes(Workstation::Launcher(), kOldLauncher);
    WriteBytes(Workstation::LauncherSettings(), kOldSettings);
    if (c.before.document)
        WriteBytes(DocumentPath(), *c.before.document);
    if (c.before.visible)
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", c.before.visible);
    if (c.before.displaySettings)
        WriteBytes(Workstation::DisplayIni(), *c.before.displaySettings);
    const bool remove = c.button == kIdRemove;
    const std::string done = c.menu ? (remove ? kMenuItemRemoved : kMenuItemAdded)
                                    : (remove ? kButtonRemoved : kButtonAdded);

    {
        InstallerRun run = OpenInstaller();
        ASSERT_EQ(remove ? run.view.removeVisible : run.view.okEnabled, true) << run.view.note;
        c.meanwhile();
        EXPECT_EQ(Press(run, c.button), Says(c.message()));
        run.process.WaitForExit();
        g_held.clear();
    }
    EXPECT_EQ(ReadHostFiles(), c.afterFailure);
    EXPECT_EQ(Exists(Workstation::Launcher()), !remove);
    EXPECT_FALSE(Exists(Workstation::LauncherSettings()));
    EXPECT_EQ(TemporaryFiles(kSwDir), std::vector<std::string>{});
    if (!c.afterRetry)
        return;

    InstallerRun run = OpenInstaller();
    ASSERT_EQ(remove ? run.view.removeVisible : run.view.okEnabled, true) << run.view.note;
    EXPECT_EQ(Press(run, c.button), Says(done));
    run.process.WaitForExit();
    EXPECT_EQ(ReadHostFiles(), *c.afterRetry);
    EXPECT_EQ(Exists(Workstation::Launcher()), !remove);
}

// ---------------------------------------------------------------------------
// The Companions item's section is written before the list key that names
// it, and removed after it: a write refused part-way, here every write
// after the first, leaves at most a section nobody lists, never a list key
// without its section.  An install run again completes; after a remove the
// menu item is gone, and the section nobody lists stays.

// Holds a file against writing as soon as the program under test has
// written it once: the file's first change is seen, and the file opened
// (for reading, others allowed to read) the moment the writer closes it, so
// that the writer's next write meets a sharing violation.  The writer may
// still be quicker on a busy machine; Held() then tells that the hold came
// only after the file had changed again.
class HoldAfterTheFirstWrite {
public:
    explicit HoldAfterTheFirstWrite(const std::string& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA original{};
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &original))
            Fail("cannot look at " + path, true);
        m_thread = std::thread([this, path, original] {
            const ULONGLONG deadline = GetTickCount64() + kPatience.count();
            WIN32_FILE_ATTRIBUTE_DATA now = original;
            while (GetTickCount64() < deadline && SameStamp(now, original))
                GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now);
            while (GetTickCount64() < deadline && m_file == INVALID_HANDLE_VALUE)
                m_file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
            if (m_file != INVALID_HANDLE_VALUE)
                m_bytes = ReadBytes(path).value_or("");
        });
    }
    ~HoldAfterTheFirstWrite()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    HoldAfterTheFirstWrite(const HoldAfterTheFirstWrite&) = delete;
    HoldAfterTheFirstWrite& operator=(const HoldAfterTheFirstWrite&) = delete;

    // The file's bytes when the hold began; nothing when it never did.
    std::optional<std::string> Held()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_file == INVALID_HANDLE_VALUE)
            return std::nullopt;
        return m_bytes;
    }

private:
    static bool SameStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b)
    {
        return a.nFileSizeLow == b.nFileSizeLow &&
               CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
    }

    std::thread m_thread;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_bytes;
};

// Display settings whose every write takes a while: the hold is ready well
// before the writer closes the file.
const std::string kWallpaper = "Wallpaper=" + std::string(1 << 20, 'w') + "\r\n";
const std::string kLongDisplaySettings =
    "[Display]\r\nFont=Arial\r\n" + kWallpaper +
    "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n"
    "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n";
const std::string kLongDisplaySettingsWithItem =
    "[Display]\r\nFont=Arial\r\n" + kWallpaper +
    "[DELVA_COMPANIONS]\r\nNotes=EXE\r\nKindharbour=EXE\r\n"
    "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n"
    "[Kindharbour]\r\nexe=KindHarb.exe\r\nMenu=Kindharbour\r\nMenuOffset=63\r\n";

// The settings after the long value, for a message.
std::string AfterWallpaper(const std::optional<std::string>& settings)
{
    if (!settings)
        return "(none)";
    const size_t at = settings->find(kWallpaper);
    return Marked(at == std::string::npos ? *settings : settings->substr(at + kWallpaper.size()));
}

struct WriteOrderCase {
    const char* name;
    int button;
    std::string before;
    // What a refusal after the first write may leave: the states between
    // the action's writes in their right order.
    std::vector<std::string> partWay;
    // After the same action run again; nothing: the menu item is gone
    // already, and the next dialog offers only to install it.
    std::optional<std::string> done;
};

const std::string kLongSection = kLongDisplaySettings + "[Kindharbour]\r\nexe=KindHarb.exe\r\n";

const WriteOrderCase kWriteOrderCases[] = {
    {"InstallWritesTheSectionFirst", kIdOk, kLongDisplaySettings,
     {kLongSection, kLongSection + "Menu=Kindharbour\r\n",
      kLongSection + "Menu=Kindharbour\r\nMenuOffset=63\r\n"},
     kLongDisplaySettingsWithItem},
    {"RemoveTakesTheListKeyFirst", kIdRemove, kLongDisplaySettingsWithItem,
     {"[Display]\r\nFont=Arial\r\n" + kWallpaper +
      "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n"
      "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n"
      "[Kindharbour]\r\nexe=KindHarb.exe\r\nMenu=Kindharbour\r\nMenuOffset=63\r\n"},
     std::nullopt},
};

void PrintTo(const WriteOrderCase& c, std::ostream* out) { *out << c.name; }

class WriteOrderTest : public InstallerActionsTest,
                       public testing::WithParamInterface<WriteOrderCase> {};

INSTANTIATE_TEST_SUITE_P(Installer, WriteOrderTest, testing::ValuesIn(kWriteOrderCases),
                         [](const testing::TestParamInfo<WriteOrderCase>& info) {
                             return info.param.name;
                         });

TEST_P(WriteOrderTest, CompanionsItemNeverListedWithoutItsSection)
{
    const WriteOrderCase& c = GetParam();
    const bool remove = c.button == kIdRemove;
    for (Tries tries; tries.Next();) {
        SetUp();
        m_workstation.AddHostProgram("tmlogon.exe", HostVersion{std::nullopt, "3.60"});
        WriteBytes(Workstation::Launcher(), kOldLauncher);
        WriteBytes(Workstation::DisplayIni(), c.before);

        std::string shown;
        std::optional<std::string> held;
        {
            InstallerRun run = OpenInstaller();
            ASSERT_EQ(remove ? run.view.removeVisible : run.view.okEnabled, true) << run.view.note;
            HoldAfterTheFirstWrite hold(Workstation::DisplayIni());
            shown = Press(run, c.button).text;
            run.process.WaitForExit();
            held = hold.Held();
        }
        const std::optional<std::string> partWay = ReadBytes(Workstation::DisplayIni());
        // Too late: the action was done before the hold.
        if (shown != SharingViolation(Workstation::DisplayIni()) && !tries.Last())
            continue;

        EXPECT_EQ(shown, SharingViolation(Workstation::DisplayIni())) << "try " << tries.Number();
        ASSERT_TRUE(held) << "the first write was not seen";
        EXPECT_EQ(held, partWay) << "the file changed under the hold";
        EXPECT_NE(std::find(c.partWay.begin(), c.partWay.end(), partWay.value_or("")),
                  c.partWay.end())
            << "not a state between the writes in their order: " << AfterWallpaper(partWay);

        InstallerRun run = OpenInstaller();
        if (!c.done) {
            EXPECT_EQ(run.view.note, ReadyNote("Tallowmere"));
            EXPECT_FALSE(run.view.removeVisible);
            Click(run.view.dialog, kIdCancel);
            run.process.WaitForExit();
            return;
        }
        ASSERT_EQ(remove ? run.view.removeVisible : run.view.okEnabled, true) << run.view.note;
        EXPECT_EQ(Press(run, c.button), Says(remove ? kMenuItemRemoved : kMenuItemAdded));
        run.process.WaitForExit();
        EXPECT_EQ(ReadBytes(Workstation::DisplayIni()), c.done);
        return;
    }
}

// ---------------------------------------------------------------------------
// What the actions make of the toolbar document and of Visible.  Narrow
// documents pass through apart from the Kindharbour buttons and the line
// ends, which come back as CR LF.

struct DocumentEdit {
    const char* name;
    int button;                          // kIdOk or kIdRemove
    std::optional<std::string> before;   // nothing: no document yet
    std::optional<std::string> after;    // nothing: deleted
    std::optional<std::string> visibleBefore;
    std::optional<std::string> visibleAfter;
};

// A button whose start tag carries an attribute: the scan does not see it,
// nor, since its end tag comes first, any button after it.
const std::string kAttributeButton =
    "\t\t<Button id=\"x\">\n\t\t\t<ToolTip><![CDATA[Timetable]]></ToolTip>\n\t\t</Button>\n";

// An old Kindharbour button from another software folder, with more words
// in its tool tip, and an empty line after it.
const std::string kOldOwnButton =
    Button("D:\\Old\\Content\\Toolbar Artwork\\Kindharbour.bmp", "D:\\Old\\KindHarb.exe",
           "Kindharbour Donate") + "\n";

// Well over the 99,999 characters of a single narrow reading.
const std::string kBigComment = "\t<!-- " + std::string(120000, '=') + " -->\n";

const DocumentEdit kDocumentEdits[] = {
    {"ReplaceRebuildsFirstOwnButtonInPlace", kIdOk,
     Crlf(Document(kMailButton + kOldOwnButton + kLookalikeButton + kOwnButton + kFaresButton)),
     Crlf(Document(kMailButton + kOwnButton + kLookalikeButton + kOwnButton + kFaresButton)), "1",
     "1"},
    {"RemoveCutsEveryOwnButton", kIdRemove,
     Crlf(Document(kMailButton + kOldOwnButton + kLookalikeButton + kOwnButton + kFaresButton)),
     Crlf(Document(kMailButton + kLookalikeButton + kFaresButton)), "7", "7"},
    {"RemoveDeletesDocumentOfOwnButtonsOnly", kIdRemove, Crlf(Document(kOldOwnButton + kOwnButton)),
     std::nullopt, "1", "0"},
    {"RemoveKeepsDocumentWithButtonsTheScanCannotSee", kIdRemove,
     Crlf(Document(kOwnButton + kAttributeButton + kFaresButton)),
     Crlf(Document(kAttributeButton + kFaresButton)), "1", "1"},
    {"InstallAddsTheLastButton", kIdOk, Crlf(Document(kMailButton + kFaresButton)),
     Crlf(Document(kMailButton + kFaresButton + kOwnButton)), std::nullopt, "1"},
    // Only tabs before the closing tag are passed over, not spaces.
    {"ClosingTagIndentedWithSpaces", kIdOk,
     Crlf("<CadrelleToolbar>\n  <Buttons>\n" + kFaresButton + "  </Buttons>\n</CadrelleToolbar>"),
     Crlf("<CadrelleToolbar>\n  <Buttons>\n" + kFaresButton + "  " + kOwnButton +
          "</Buttons>\n</CadrelleToolbar>"),
     "1", "1"},
    {"LfLineEndsComeBackAsCrLf", kIdOk, Document(kFaresButton),
     Crlf(Document(kFaresButton + kOwnButton)), "0", "1"},
    {"LongDocumentIsNotShortened", kIdOk, Crlf(Document(kFaresButton, kBigComment)),
     Crlf(Document(kFaresButton + kOwnButton, kBigComment)), "1", "1"},
    // Read whole, its start tag found beyond a single narrow reading: it
    // stays narrow.
    {"LongDocumentWithButtonsFarIn", kIdOk,
     Crlf("<CadrelleToolbar>\n" + kBigComment + "\t<Buttons>\n" + kFaresButton +
          "\t</Buttons>\n</CadrelleToolbar>"),
     Crlf("<CadrelleToolbar>\n" + kBigComment + "\t<Buttons>\n" + kFaresButton + kOwnButton +
          "\t</Buttons>\n</CadrelleToolbar>"),
     "1", "1"},
    {"VisibleTwoStays", kIdOk, std::nullopt, kFirstInstallDocument, "2", "2"},
    {"VisibleNotANumberBecomesOne", kIdOk, std::nullopt, kFirstInstallDocument, "abc", "1"},
};

void PrintTo(const DocumentEdit& c, std::ostream* out) { *out << c.name; }

class DocumentEditTest : public InstallerActionsTest,
                         public testing::WithParamInterface<DocumentEdit> {};

INSTANTIATE_TEST_SUITE_P(Installer, DocumentEditTest, testing::ValuesIn(kDocumentEdits),
                         [](const testing::TestParamInfo<DocumentEdit>& info) {
                             return info.param.name;
                         });

TEST_P(DocumentEditTest, LeavesTheExpectedDocument)
{
    const DocumentEdit& c = GetParam();
    AddToolbarHost();
    WriteBytes(Workstation::Launcher(), kOldLauncher);
    if (c.before)
        WriteBytes(DocumentPath(), *c.before);
    if (c.visibleBefore)
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", c.visibleBefore);

    InstallerRun run = OpenInstaller();
    const bool remove = c.button == kIdRemove;
    ASSERT_TRUE(run.view.okEnabled) << run.view.note;
    if (remove) {
        ASSERT_TRUE(run.view.removeVisible) << run.view.note;
    }
    EXPECT_EQ(Press(run, c.button), Says(remove ? kButtonRemoved : kButtonAdded));
    run.process.WaitForExit();

    EXPECT_EQ(ReadBytes(DocumentPath()), c.after);
    EXPECT_EQ(Visible(), c.visibleAfter);
    EXPECT_EQ(TemporaryFiles(kSwDir), std::vector<std::string>{});
}

TEST_F(InstallerActionsTest, InstallThenRemoveGivesBackTheSameDocument)
{
    AddToolbarHost();
    const std::string document = Crlf(Document(kMailButton + kLookalikeButton + kFaresButton));
    WriteBytes(DocumentPath(), document);

    for (int button : {kIdOk, kIdRemove}) {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(Press(run, button), Says(button == kIdOk ? kButtonAdded : kButtonRemoved));
        run.process.WaitForExit();
    }
    EXPECT_EQ(ReadBytes(DocumentPath()), document);
}

// On Windows: install, remove, install, remove.  After each the document
// keeps what any layout of the parser keeps, and the second install and
// remove give the bytes of the first.
void ExpectUtf16PromisesKept(const std::string& otherButton)
{
    std::optional<std::string> installed;
    std::optional<std::string> removed;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int button : {kIdOk, kIdRemove}) {
            const bool install = button == kIdOk;
            InstallerRun run = OpenInstaller();
            EXPECT_EQ(Press(run, button), Says(install ? kButtonAdded : kButtonRemoved));
            run.process.WaitForExit();
            const std::vector<std::string> buttons =
                install ? std::vector<std::string>{otherButton, kOwnButton}
                        : std::vector<std::string>{otherButton};
            EXPECT_EQ(BrokenUtf16Promises(DocumentPath(), buttons), "")
                << (install ? "after the install" : "after the remove");
            std::optional<std::string>& first = install ? installed : removed;
            if (round == 1)
                first = ReadBytes(DocumentPath());
            else
                EXPECT_EQ(ReadBytes(DocumentPath()), first)
                    << (install ? "the second install" : "the second remove");
        }
    }
}

// A UTF-16 document is read through the XML parser and written back as
// UTF-16: FF FE, then the parser's text.  White space is text of the
// document: the indentation and a foreign button's one-blank argument come
// back from an install and a remove byte for byte.  Around them the layout
// is the parser's: it ends the document with a line end, and its line ends
// are CR LF, the inserted element's too.  The element goes in and out with
// its own line end, leaving none behind.  That layout is Wine's MSXML's:
// on Windows the test holds the parser's text to what any layout keeps
// (Utf16Documents.h), through two installs and removes.
TEST_F(InstallerActionsTest, Utf16DocumentStaysUtf16WithItsBlanks)
{
    AddToolbarHost();
    const std::string note =
        "\t\t<Button>\n"
        "\t\t\t<Picture>C:\\Apps\\note.bmp</Picture>\n"
        "\t\t\t<ActionType>E</ActionType>\n"
        "\t\t\t<Action>C:\\Apps\\note.exe</Action>\n"
        "\t\t\t<Argument> </Argument>\n"
        "\t\t\t<ToolTip>Note</ToolTip>\n"
        "\t\t</Button>\n";
    WriteBytes(DocumentPath(), Utf16(Crlf(Document(note))));
    if (!RunningUnderWine()) {
        ExpectUtf16PromisesKept(note);
        return;
    }

    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(Press(run, kIdOk), Says(kButtonAdded));
        run.process.WaitForExit();
    }
    const std::optional<std::string> text = Utf16Text(ReadBytes(DocumentPath()));
    ASSERT_TRUE(text) << "not UTF-16 after the install";
    EXPECT_NE(text->find(Crlf(note)), std::string::npos) << "the other button changed on install: "
                                                         << *text;
    EXPECT_NE(text->find(Crlf(kOwnButton + "\t</Buttons>")), std::string::npos) << *text;

    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(run.view.note, ButtonPresentNote("Cadrelle"));
        EXPECT_EQ(Press(run, kIdRemove), Says(kButtonRemoved));
        run.process.WaitForExit();
    }
    EXPECT_EQ(ReadBytes(DocumentPath()), Utf16(Crlf(Document(note) + "\n")));
}

// An older picture that is read-only or hidden loses the attribute and is
// overwritten.  (Wine's CopyFile would overwrite it anyway, but keeps its
// attributes.)
class LockedPictureTest : public InstallerActionsTest, public testing::WithParamInterface<DWORD> {};

INSTANTIATE_TEST_SUITE_P(Installer, LockedPictureTest,
                         testing::Values(FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN),
                         [](const testing::TestParamInfo<DWORD>& info) {
                             return info.param == FILE_ATTRIBUTE_READONLY ? "ReadOnly" : "Hidden";
                         });

TEST_P(LockedPictureTest, IsMadeWritableAndOverwritten)
{
    AddToolbarHost();
    WriteBytes(Workstation::Picture(), "an older picture");
    SetAttributes(Workstation::Picture(), GetParam());
    ASSERT_EQ(Attributes(Workstation::Picture()) & GetParam(), GetParam());

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(Press(run, kIdOk), Says(kButtonAdded));
    run.process.WaitForExit();
    EXPECT_TRUE(PictureCopied());
    EXPECT_EQ(Attributes(Workstation::Picture()) & GetParam(), 0u);
    EXPECT_EQ(ReadBytes(DocumentPath()), kFirstInstallDocument);
}

}  // namespace
