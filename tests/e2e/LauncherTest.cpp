// End-to-end tests of the donation launcher, KindHarb.exe, run under Wine:
// the consent dialog as the user sees it, and for each way of answering it,
// which settings file the launcher leaves behind and which address it hands
// to the shell's "open".
//
// Built twice: e2e_launcher starts the launcher with the test program's own
// token, e2e_launcher_standard_user (KH_E2E_STANDARD_USER) with a standard
// user's (driver/StandardUser.h), as the host starts it for most of its
// users.  The cases and their expectations are the same, but for what
// Windows keeps such a user from writing.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Files.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "StandardUser.h"
#include "SystemMenu.h"
#include "SystemText.h"
#include "Windows.h"

namespace {

using namespace e2e;

#ifdef KH_E2E_STANDARD_USER
constexpr bool kAsStandardUser = true;
#else
constexpr bool kAsStandardUser = false;
#endif

const std::string kSoftwareFolder = "C:\\e2e\\sw\\";  // the SWDIR value of most tests
const std::string kSettingsFile = kSoftwareFolder + "KindHarb.ini";

// The settings file as the profile functions write it.
std::string SettingsWithUrl(const std::string& url)
{
    return "[Settings]\r\nUrl=" + url + "\r\n";
}

// Every test starts as on a workstation where the installer has just put
// the launcher in place: SWDIR names an existing folder without a settings
// file, and nothing has been opened.
class LauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteTree("C:\\e2e\\sw");
        MakeFolders("C:\\e2e\\sw");
        if (kAsStandardUser)
            LetStandardUserWrite("C:\\e2e\\sw");
        SetWinIniValue("Tallowmere", "SWDIR", kSoftwareFolder);
        ClearOpened();
    }

    static Process StartLauncher(const std::string& arguments = "")
    {
        const std::string program = PathFromTestProgram("..\\..\\launcher\\KindHarb.exe");
        return kAsStandardUser ? Process::StartAsStandardUser(program, arguments)
                               : Process::Start(program, arguments);
    }

    static HWND WaitForConsent(const Process& launcher)
    {
        return WaitForDialog(launcher, "Kindharbour");
    }

    // The launcher ended, and with it whatever it opened, so that the
    // recorded addresses are complete; no fixed grace time is needed.
    static void WaitForEnd(const Process& launcher)
    {
        launcher.WaitForExit();
        launcher.WaitForAllToEnd();
    }
};

// The folders of the stand-in's and the probe's reports.
std::string FolderOf(const std::string& file) { return file.substr(0, file.find_last_of('\\')); }

// Registers the recorder once per test program, before the first test.  A
// standard user's launcher, the stand-in it starts and the system-menu probe
// inside it write their files in folders of the tests' own C:\e2e, which
// the administrators alone may change: that user is let write in those
// folders (the software folder by each case, which makes it anew), so that
// the cases test the launcher and not the folders' access lists; nowhere
// else in C:\e2e, where elevated tests start programs.  Once the cases have
// run, the folders go.
class ShellOpenRecorder : public testing::Environment {
public:
    void SetUp() override
    {
        RegisterOpenRecorder(PathFromTestProgram("recorder.exe"));
        if (kAsStandardUser) {
            MakeFolders(FolderOf(kSystemMenuFile));
            LetStandardUserWrite(FolderOf(kSystemMenuFile));
            LetStandardUserWrite(FolderOf(kOpenedLog));
        }
    }
    void TearDown() override
    {
        if (kAsStandardUser) {
            for (const std::string& folder :
                 {FolderOf(kSystemMenuFile), FolderOf(kOpenedLog), std::string("C:\\e2e\\sw")})
                DeleteTree(folder);
        }
    }
};
[[maybe_unused]] testing::Environment* const recorder =
    testing::AddGlobalTestEnvironment(new ShellOpenRecorder);

// ---------------------------------------------------------------------------
// The consent dialog

struct Control {
    int id;
    const char* className;
    const char* text;  // null: not a text control
};

// In template order, which is also the order of the child windows.
const Control kConsentControls[] = {
    {IDOK, "Button", "Yes"},
    {IDCANCEL, "Button", "No"},
    {-1, "Static",
     "Until Vantorelle has fully integrated the KINDHARBOUR donation process into its booking "
     "applications you will be directed to the kindharbour.org charitable donation website to "
     "facilitate a donation."},
    {-1, "Static",
     "Vantorelle has no control over the contents of the KINDHARBOUR Website, its resources or "
     "any donations made to the kindharbour.org and Vantorelle accepts no responsibility for any "
     "loss or damage that may arise from the use of the KINDHARBOUR Website."},
    {-1, "Static", "Vantorelle is pleased to support the KINDHARBOUR movement."},
    {-1, "Static", "In order to support KINDHARBOUR, would you like to continue?"},
    {131, "Static", nullptr},
};

TEST_F(LauncherTest, ConsentDialogShowsItsTextsButtonsAndLogo)
{
    Process launcher = StartLauncher();
    HWND dialog = WaitForConsent(launcher);

    EXPECT_EQ(ClassName(dialog), "#32770");
    const LONG_PTR style = Style(dialog);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
              WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_TRUE(ExStyle(dialog) & WS_EX_APPWINDOW);

    const std::vector<HWND> children = Children(dialog);
    ASSERT_EQ(children.size(), std::size(kConsentControls));
    for (size_t i = 0; i < children.size(); ++i) {
        const Control& expected = kConsentControls[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(LOWORD(GetDlgCtrlID(children[i])), LOWORD(expected.id));
        EXPECT_EQ(ClassName(children[i]), expected.className);
        EXPECT_TRUE(IsVisible(children[i]));
        if (expected.text) {
            EXPECT_EQ(Text(children[i]), expected.text);
        }
    }

    EXPECT_EQ(Style(Item(dialog, IDOK)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(Style(Item(dialog, IDCANCEL)) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(FocusedControl(dialog), Item(dialog, IDOK));

    // The logo: a 32 x 32 bitmap shown at its own size.
    HWND logo = Item(dialog, 131);
    EXPECT_EQ(Style(logo) & SS_TYPEMASK, SS_BITMAP);
    EXPECT_NE(SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    RECT area{};
    GetClientRect(logo, &area);
    EXPECT_EQ(area.right, 32);
    EXPECT_EQ(area.bottom, 32);
}

// ---------------------------------------------------------------------------
// The answers

struct Answer {
    const char* name;
    std::function<void(HWND)> give;
};

std::string AnswerName(const testing::TestParamInfo<Answer>& info) { return info.param.name; }
void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

class YesAnswerTest : public LauncherTest, public testing::WithParamInterface<Answer> {};

// Enter activates the default button, "Yes".
INSTANTIATE_TEST_SUITE_P(
    Launcher, YesAnswerTest,
    testing::Values(Answer{"YesButton", [](HWND dialog) { Click(dialog, IDOK); }},
                    Answer{"EnterKey", [](HWND dialog) { PressKey(dialog, VK_RETURN); }}),
    AnswerName);

TEST_P(YesAnswerTest, CreatesSettingsFileAndOpensBuiltInAddress)
{
    Process launcher = StartLauncher();
    GetParam().give(WaitForConsent(launcher));
    WaitForEnd(launcher);

    EXPECT_EQ(ReadBytes(kSettingsFile), SettingsWithUrl(kBuiltInAddress));
    EXPECT_EQ(Opened(), std::vector<std::string>{kBuiltInAddress});
}

// Where no program opens web addresses, "Yes" says so with the system's
// reason, and the dialog still ends.  The address is kept in the settings
// file all the same.  Wine's shell, finding no program for the scheme,
// reports ERROR_INVALID_NAME.  On Windows the scheme's command names a
// program that does not exist (see UnregisterScheme), and the reason is the
// error the shell gives the test itself for the same address.
class NoBrowserTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        UnregisterScheme("https");
    }
    void TearDown() override { RegisterOpenRecorder(PathFromTestProgram("recorder.exe")); }
};

// The shell's "open" of the address, asked as the launcher asks it (no
// window of the shell's own, done before it returns): whether it succeeded,
// and its last error when it did not.
struct ShellOpenResult {
    bool succeeded;
    DWORD error;
};

ShellOpenResult ShellOpen(const std::string& address)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    const bool succeeded = ShellExecuteExA(&info) != FALSE;
    const ShellOpenResult result{succeeded, succeeded ? ERROR_SUCCESS : GetLastError()};
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

TEST_F(NoBrowserTest, YesSaysThePageCannotBeOpened)
{
    DWORD reason = ERROR_INVALID_NAME;
    if (!RunningUnderWine()) {
        const ShellOpenResult asked = ShellOpen(kBuiltInAddress);
        // A call that succeeded started some program for the address: the
        // per-user command was passed over, and a real browser may be open.
        ASSERT_FALSE(asked.succeeded) << "the shell opened the address although its command names no program";
        ASSERT_EQ(Opened(), std::vector<std::string>{}) << "the shell still opened the address";
        reason = asked.error;
        if (reason == 0)
            GTEST_SKIP() << "the shell of " << WindowsVersionText()
                         << " gives no error code for an address whose program does not exist, so "
                            "the reason the launcher shows is not known";
    }
    Process launcher = StartLauncher();
    Click(WaitForConsent(launcher), IDOK);
    HWND box = WaitForDialog(launcher, "KindHarb");
    EXPECT_EQ(ItemText(box, kMessageBoxTextId),
              "The donation page could not be opened: " + SystemTextWithoutLineEnd(reason));
    Click(box, IDOK);
    WaitForEnd(launcher);

    EXPECT_EQ(ReadBytes(kSettingsFile), SettingsWithUrl(kBuiltInAddress));
    EXPECT_EQ(Opened(), std::vector<std::string>{});
}

class NoAnswerTest : public LauncherTest, public testing::WithParamInterface<Answer> {};

// Esc and the caption's close box are the "No" of a dialog.
INSTANTIATE_TEST_SUITE_P(
    Launcher, NoAnswerTest,
    testing::Values(Answer{"NoButton", [](HWND dialog) { Click(dialog, IDCANCEL); }},
                    Answer{"EscKey", [](HWND dialog) { PressKey(dialog, VK_ESCAPE); }},
                    Answer{"CloseBox", [](HWND dialog) { SysCommand(dialog, SC_CLOSE); }}),
    AnswerName);

TEST_P(NoAnswerTest, WritesAndOpensNothing)
{
    Process launcher = StartLauncher();
    GetParam().give(WaitForConsent(launcher));
    WaitForEnd(launcher);

    EXPECT_FALSE(Exists(kSettingsFile));
    EXPECT_EQ(Opened(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// "Yes" with a settings file: which address is opened, and what the file
// holds afterwards.  Files are written the way the profile functions write
// them, so that an unchanged file is byte for byte the same.

struct StoredUrlCase {
    const char* name;
    std::string before;  // the settings file
    std::string opened;
    std::string after;
};

std::string StoredUrlName(const testing::TestParamInfo<StoredUrlCase>& info)
{
    return info.param.name;
}
void PrintTo(const StoredUrlCase& row, std::ostream* out) { *out << row.name; }

StoredUrlCase Kept(const char* name, const std::string& url)
{
    return {name, SettingsWithUrl(url), url, SettingsWithUrl(url)};
}

// Only absolute web addresses are handed to the shell: anything else could
// start a program or open a file on the workstation.
StoredUrlCase NotWeb(const char* name, const std::string& url)
{
    return {name, SettingsWithUrl(url), kBuiltInAddress, SettingsWithUrl(url)};
}

const std::string kLongAddress = [] {
    std::string url = "https://example.org/give?code=";
    url += std::string(300 - url.size(), 'k');
    return url;
}();

// Longer than the 32 KiB that the launcher reads: never opened, never
// written back cut.
const std::string kOverlongAddress = [] {
    std::string url = "https://example.org/give?code=";
    url += std::string(40000 - url.size(), 'k');
    return url;
}();

class StoredUrlTest : public LauncherTest, public testing::WithParamInterface<StoredUrlCase> {};

INSTANTIATE_TEST_SUITE_P(
    Launcher, StoredUrlTest,
    testing::Values(
        StoredUrlCase{"EmptyUrl", SettingsWithUrl(""), kBuiltInAddress,
                      SettingsWithUrl(kBuiltInAddress)},
        StoredUrlCase{"NoSettingsSection", "[Other]\r\nKey=1\r\n", kBuiltInAddress,
                      "[Other]\r\nKey=1\r\n" + SettingsWithUrl(kBuiltInAddress)},
        StoredUrlCase{"OtherKeysAndSectionsSurvive",
                      "[Before]\r\nA=1\r\n[Settings]\r\nLang=GB\r\nUrl=\r\nNote=keep\r\n"
                      "[After]\r\nB=2\r\n",
                      kBuiltInAddress,
                      "[Before]\r\nA=1\r\n[Settings]\r\nLang=GB\r\nUrl=" + kBuiltInAddress +
                          "\r\nNote=keep\r\n[After]\r\nB=2\r\n"},
        Kept("HttpsUrl", "https://example.org/give?campaign=winter&lang=en"),
        Kept("HttpUrl", "http://example.org/give"),
        Kept("SchemeInCapitals", "HTTPS://Example.org/Give"),
        Kept("SchemeInMixedCase", "hTtP://example.org/give"),
        Kept("UrlLongerThan255Characters", kLongAddress),
        NotWeb("ProgramPath", "C:\\windows\\notepad.exe"),
        NotWeb("FileUrl", "file:///c:/x"),
        NotWeb("FtpUrl", "ftp://example.org/give"),
        NotWeb("NoScheme", "www.kindharbour.org/donate"),
        // Blanks, quotes and control characters could hand the browser
        // more than the address.
        NotWeb("UrlWithBlank", "https://example.org/give now"),
        NotWeb("UrlWithQuote", "https://example.org/\" file:///c:/windows/win.ini"),
        NotWeb("UrlWithTab", "https://example.org/give\tnow"),
        NotWeb("UrlLongerThan32KiB", kOverlongAddress)),
    StoredUrlName);

TEST_P(StoredUrlTest, OpensTheRightAddressAndKeepsTheFile)
{
    WriteBytes(kSettingsFile, GetParam().before);

    Process launcher = StartLauncher();
    Click(WaitForConsent(launcher), IDOK);
    WaitForEnd(launcher);

    EXPECT_EQ(Opened(), std::vector<std::string>{GetParam().opened});
    EXPECT_EQ(ReadBytes(kSettingsFile), GetParam().after);
}

// ---------------------------------------------------------------------------
// Where the settings file lies: SWDIR followed directly by "KindHarb.ini".

struct FolderCase {
    const char* name;
    std::optional<std::string> swdir;  // nothing: no SWDIR key
    std::string settingsFile;
};

void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.name; }

// All places a settings file could wrongly end up in.
const std::vector<std::string> kSettingsPlaces = {
    "C:\\e2e\\sw\\KindHarb.ini", "C:\\e2e\\sw\\TMKindHarb.ini", "C:\\e2e\\sw\\TM\\KindHarb.ini",
    WindowsFolder() + "\\KindHarb.ini"};

class SettingsFolderTest : public LauncherTest, public testing::WithParamInterface<FolderCase> {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        MakeFolders("C:\\e2e\\sw\\TM");  // so that an inserted separator would find it
        for (const std::string& place : kSettingsPlaces)
            DeleteIfAny(place);
    }
    void TearDown() override { DeleteIfAny(WindowsFolder() + "\\KindHarb.ini"); }
};

INSTANTIATE_TEST_SUITE_P(
    Launcher, SettingsFolderTest,
    testing::Values(
        FolderCase{"SwdirWithTrailingBackslash", "C:\\e2e\\sw\\", "C:\\e2e\\sw\\KindHarb.ini"},
        FolderCase{"SwdirWithoutTrailingBackslash", "C:\\e2e\\sw\\TM", "C:\\e2e\\sw\\TMKindHarb.ini"},
        FolderCase{"NoSwdirMeansWindowsFolder", std::nullopt, WindowsFolder() + "\\KindHarb.ini"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// Windows keeps a standard user out of the Windows folder: that user's
// launcher, without SWDIR, cannot write its settings file, and the page
// opens all the same, with no message.  Nor does Windows put the file into
// the user's VirtualStore instead, as it would for a program without a
// manifest: the launcher's says it runs with the rights it is given.  Wine
// enforces no rights, and writes the file there as for an administrator.
bool KeptOutOfWindowsFolder(const std::string& settingsFile)
{
    return kAsStandardUser && !RunningUnderWine() && settingsFile == WindowsFolder() + "\\KindHarb.ini";
}

// Where Windows would put a write to the Windows folder's settings file of
// a program it virtualizes.
std::string VirtualStoreSettingsFile()
{
    char localAppData[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", localAppData, sizeof localAppData);
    if (length == 0 || length >= sizeof localAppData)
        Fail("LOCALAPPDATA is not set");
    return std::string(localAppData) + "\\VirtualStore" + WindowsFolder().substr(2) + "\\KindHarb.ini";
}

TEST_P(SettingsFolderTest, SettingsFileIsSwdirFollowedByFileName)
{
    SetWinIniValue("Tallowmere", "SWDIR", GetParam().swdir);
    const bool keptOut = KeptOutOfWindowsFolder(GetParam().settingsFile);
    if (keptOut) {
        ASSERT_FALSE(Exists(VirtualStoreSettingsFile()))
            << VirtualStoreSettingsFile() << " is there before the launcher ran, so this case cannot tell "
            << "whether Windows redirects its write: a launcher run without its manifest left it?";
    }

    Process launcher = StartLauncher();
    Click(WaitForConsent(launcher), IDOK);
    WaitForEnd(launcher);

    if (keptOut) {
        EXPECT_FALSE(Exists(VirtualStoreSettingsFile())) << "Windows redirected the launcher's write";
    }
    for (const std::string& place : kSettingsPlaces) {
        if (place == GetParam().settingsFile && !keptOut) {
            EXPECT_EQ(ReadBytes(place), SettingsWithUrl(kBuiltInAddress));
        } else {
            EXPECT_FALSE(Exists(place)) << place;
        }
    }
    EXPECT_EQ(Opened(), std::vector<std::string>{kBuiltInAddress});
}

// ---------------------------------------------------------------------------
// The About box, reached through the system menu

TEST_F(LauncherTest, SystemMenuEndsWithAboutItem)
{
    Process launcher = StartLauncher();
    const std::vector<MenuItem> items = SystemMenu(WaitForConsent(launcher));

    ASSERT_GE(items.size(), 2u);
    EXPECT_TRUE(items[items.size() - 2].separator);
    EXPECT_FALSE(items.back().separator);
    EXPECT_EQ(items.back().id, 0x0010u);
    EXPECT_EQ(items.back().text, "&About KindHarb...");
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const MenuItem& item) { return item.id == 0x0010; }),
              1);
}

class AboutBoxTest : public LauncherTest, public testing::WithParamInterface<WPARAM> {};

// The launcher masks the command's low four bits, which Windows uses
// internally, as every system-menu handler must.
INSTANTIATE_TEST_SUITE_P(Launcher, AboutBoxTest, testing::Values(0x0010, 0x0013),
                         [](const testing::TestParamInfo<WPARAM>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Command0x%04X",
                                           static_cast<unsigned>(info.param));
                             return std::string(name);
                         });

TEST_P(AboutBoxTest, OpensOverConsentDialogWhichWaitsOn)
{
    Process launcher = StartLauncher();
    HWND consent = WaitForConsent(launcher);

    SysCommand(consent, GetParam());
    HWND about = WaitForDialog(launcher, "About KindHarb");
    std::vector<std::string> texts;
    for (HWND child : Children(about))
        texts.push_back(Text(child));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "KindHarb Version 1.0"), texts.end());
    EXPECT_EQ(ItemText(about, IDOK), "OK");
    EXPECT_FALSE(IsEnabled(consent)) << "the About box is modal over the consent dialog";

    Click(about, IDOK);
    WaitUntilClosed(about);
    EXPECT_TRUE(IsVisible(consent));
    EXPECT_TRUE(IsEnabled(consent));

    // Still waiting for its answer, and answering as usual.
    Click(consent, IDOK);
    WaitForEnd(launcher);
    EXPECT_EQ(Opened(), std::vector<std::string>{kBuiltInAddress});
}

// ---------------------------------------------------------------------------
// Runs of the launcher

#ifdef KH_E2E_STANDARD_USER
// The launcher these cases drive runs as a standard user's programs do: the
// Administrators group for denying only, medium integrity, a standard
// user's privileges alone.  Wine marks the group but keeps every privilege
// and the integrity level (and enforces none of it).
TEST_F(LauncherTest, RunsWithAStandardUsersToken)
{
    Process launcher = StartLauncher();
    HWND dialog = WaitForConsent(launcher);

    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, launcher.Id());
    ASSERT_NE(process, nullptr) << "cannot open the launcher's process: error " << GetLastError();
    HANDLE token = nullptr;
    const BOOL opened = OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token);
    const DWORD error = GetLastError();
    CloseHandle(process);
    ASSERT_TRUE(opened) << "cannot open the launcher's token: error " << error;
    const TokenFacts facts = FactsOf(token);
    CloseHandle(token);

    EXPECT_FALSE(facts.administrator);
    if (!RunningUnderWine()) {
        EXPECT_EQ(facts.integrity, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
        for (const char* name : {"SeBackupPrivilege", "SeDebugPrivilege", "SeRestorePrivilege",
                                 "SeTakeOwnershipPrivilege", "SeSecurityPrivilege", "SeImpersonatePrivilege"}) {
            EXPECT_EQ(facts.privileges.find(name), std::string::npos) << facts.privileges;
        }
    }

    Click(dialog, IDCANCEL);
    WaitForEnd(launcher);
}
#endif

TEST_F(LauncherTest, CommandLineArgumentsChangeNothing)
{
    const std::string url = "https://example.org/stored";
    WriteBytes(kSettingsFile, SettingsWithUrl(url));

    Process launcher =
        StartLauncher("/url https://example.org/argument --settings C:\\e2e\\other.ini /?");
    HWND dialog = WaitForConsent(launcher);
    EXPECT_EQ(Text(Children(dialog).at(2)), kConsentControls[2].text);
    Click(dialog, IDOK);
    WaitForEnd(launcher);

    EXPECT_EQ(Opened(), std::vector<std::string>{url});
    EXPECT_EQ(ReadBytes(kSettingsFile), SettingsWithUrl(url));
    EXPECT_FALSE(Exists("C:\\e2e\\other.ini"));
}

TEST_F(LauncherTest, SecondLauncherShowsItsOwnDialog)
{
    Process first = StartLauncher();
    HWND firstDialog = WaitForConsent(first);
    Process second = StartLauncher();
    HWND secondDialog = WaitForConsent(second);

    Click(firstDialog, IDCANCEL);
    WaitForEnd(first);
    EXPECT_FALSE(second.HasExited());

    Click(secondDialog, IDOK);
    WaitForEnd(second);
    EXPECT_EQ(Opened(), std::vector<std::string>{kBuiltInAddress});
}

}  // namespace
