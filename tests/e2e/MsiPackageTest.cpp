// End-to-end tests of the Windows Installer package, through msiexec as a
// deployment tool runs it (/qn, a verbose log): a workstation with the host
// and two host users (WSTN with the default document, anna with a document
// of her own beside another button).  The packages lie in the tree's (or the
// kit's) msi folder: KindharbourAddon-1.0.msi, built from the programs under
// test exactly as the release's (in the i686 tree: the very bytes of the
// shipped one), and KindharbourAddon-1.1-test.msi, a later version of the
// same files for the upgrade cases.
//
// Where Wine's msiexec differs from Windows Installer, a case states what
// each must do.  Under the emulated 32-bit Wine only the install and the
// uninstall run (the x86-64 lane runs every case on the twin package, the
// Windows test kit on the shipped one).
#include <gtest/gtest.h>

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <optional>
#include <string>

#include "Files.h"
#include "HostSettings.h"
#include "Platform.h"
#include "Process.h"
#include "ToolbarDocuments.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const std::string kUsers = std::string(kDataDir) + "USERS\\";
const std::string kAnnaIni = kUsers + "anna\\cadrel.ini";
const std::string kAnnaDocument = kUsers + "anna\\AnnaBar.xml";
const std::string kWork = "C:\\e2e\\msi\\";
const std::string kAddonLog = kWork + "addon.log";
// Where the add-on logs when KHLOG is not given: the Windows temporary
// folder.  The earlier version's removal inside an upgrade gets no KHLOG.
std::string DefaultAddonLog() { return WindowsFolder() + "\\Temp\\KindharbourAddon.log"; }

std::string Package(const std::string& name) { return PathFromTestProgram("..\\..\\msi\\" + name); }
const std::string kPackage10 = Package("KindharbourAddon-1.0.msi");
const std::string kPackage11 = Package("KindharbourAddon-1.1-test.msi");

std::string ProgramFolder()
{
    char folder[MAX_PATH] = "";
    // A 32-bit test program sees the 32-bit folder, as the 32-bit package
    // installs into it; the x64 twin and its test program the 64-bit one.
    GetEnvironmentVariableA("ProgramFiles", folder, MAX_PATH);
    return std::string(folder) + "\\Kindharbour\\";
}

// A property of a package, read from its Property table.
std::string PackageProperty(const std::string& package, const std::string& name)
{
    MSIHANDLE database = 0;
    if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS)
        Fail("cannot open the package " + package);
    MSIHANDLE view = 0, record = 0;
    std::string value;
    const std::string query = "SELECT `Value` FROM `Property` WHERE `Property` = '" + name + "'";
    if (MsiDatabaseOpenViewA(database, query.c_str(), &view) == ERROR_SUCCESS &&
        MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
        char buffer[256] = "";
        DWORD size = sizeof buffer;
        MsiRecordGetStringA(record, 1, buffer, &size);
        value = buffer;
        MsiCloseHandle(record);
    }
    if (view)
        MsiCloseHandle(view);
    MsiCloseHandle(database);
    return value;
}

const std::string kCode10 = PackageProperty(kPackage10, "ProductCode");
const std::string kCode11 = PackageProperty(kPackage11, "ProductCode");

// The product's entry in Programs and Features: a value of its Uninstall
// key, or nothing when there is no such key.
std::optional<std::string> UninstallValue(const std::string& code, const std::string& name)
{
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + code;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[1024] = "";
    DWORD size = sizeof buffer, type = 0;
    std::string value;
    if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS) {
        if (type == REG_DWORD)
            value = std::to_string(*reinterpret_cast<DWORD*>(buffer));
        else
            value.assign(buffer, strnlen(buffer, size));
    }
    RegCloseKey(handle);
    return value;
}

bool Registered(const std::string& code) { return MsiQueryProductStateA(code.c_str()) == INSTALLSTATE_DEFAULT; }

// A log file as text: Windows Installer may write it in UTF-16.
std::string LogText(const std::string& path)
{
    const std::string bytes = ReadBytes(path).value_or("");
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE')
        return bytes;
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct MsiRun {
    DWORD exitCode;
    std::string log;  // the verbose log
};

// msiexec with the arguments, quiet, with a verbose log of its own.
MsiRun Msiexec(const std::string& arguments, const std::string& logName)
{
    const std::string log = kWork + logName;
    MakeFolders(kWork);
    DeleteIfAny(log);
    Process msiexec = Process::Start(WindowsFolder() + "\\system32\\msiexec.exe",
                                     arguments + " /qn /l*v \"" + log + "\"", kWork);
    const DWORD code = msiexec.WaitForExit(Patience(Duration{180000}));
    return {code, LogText(log)};
}

MsiRun Install(const std::string& package, const std::string& logName, const std::string& properties = "")
{
    return Msiexec("/i \"" + package + "\"" + (properties.empty() ? "" : " " + properties), logName);
}

MsiRun Uninstall(const std::string& code, const std::string& logName)
{
    return Msiexec("/x " + code + " KHLOG=\"" + kAddonLog + "\"", logName);
}

// What the installed add-on says for every host user, with no window.
DWORD StatusAllUsers()
{
    const WindowlessRun status =
        RunWithoutWindows(ProgramFolder() + "KindharbourAddon.exe", "/status /allusers", kWork, Patience(Duration{60000}));
    EXPECT_TRUE(status.windows.empty());
    return status.exitCode;
}

void ExpectFilesInstalled()
{
    for (const std::string& file : {Workstation::BuiltInstaller(), Workstation::BuiltLauncher(),
                                    Workstation::ShippedPicture()}) {
        const std::string name = file.substr(file.find_last_of('\\') + 1);
        const std::optional<std::string> installed = ReadBytes(ProgramFolder() + name);
        EXPECT_TRUE(installed.has_value()) << ProgramFolder() + name << " is missing";
        EXPECT_TRUE(installed == ReadBytes(file)) << ProgramFolder() + name << " is not " << file;
    }
}

// Both host users' buttons and what goes with them, there or not.
void ExpectButtons(bool there)
{
    if (there) {
        EXPECT_EQ(ReadBytes(Workstation::ToolbarDocument()), kFirstInstallDocument);
        EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
        EXPECT_TRUE(ReadBytes(Workstation::Launcher()) == ReadBytes(Workstation::BuiltLauncher()))
            << Workstation::Launcher() << " is missing or not the launcher";
    } else {
        EXPECT_FALSE(Exists(Workstation::ToolbarDocument()));
        EXPECT_EQ(ReadBytes(kAnnaDocument), kOtherOnly);
        EXPECT_FALSE(Exists(Workstation::Launcher()));
    }
}

class MsiPackageTest : public testing::Test {
protected:
    void SetUp() override
    {
        TakeOut();
        DeleteTree(kWork);
        m_workstation.Reset();
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        MakeFolders(kUsers + "anna");
        WriteBytes(kAnnaIni, "[Toolbar]\r\nPath=" + kAnnaDocument + "\r\nVisible=1\r\n");
        WriteBytes(kAnnaDocument, kOtherOnly);
        MakeFolders(kWork);
    }

    void TearDown() override { TakeOut(); }

    // The package's default log is the machine's file: kept as it was
    // before the cases, and put back after them.
    static void SetUpTestSuite() { DefaultLogBefore() = ReadBytes(DefaultAddonLog()); }

    // Whatever a case left installed goes, so that the next one (and the
    // machine the kit runs on) starts without the product.
    static void TearDownTestSuite()
    {
        TakeOut();
        DeleteTree(kWork);
        if (const std::optional<std::string>& before = DefaultLogBefore())
            WriteBytes(DefaultAddonLog(), *before);
        else
            DeleteIfAny(DefaultAddonLog());
    }

    static std::optional<std::string>& DefaultLogBefore()
    {
        static std::optional<std::string> bytes;
        return bytes;
    }

    static void TakeOut()
    {
        for (const std::string& code : {kCode11, kCode10})
            if (Registered(code))
                Msiexec("/x " + code, "takeout.log");
        DeleteTree(ProgramFolder());
    }

    static bool OnlyInstallAndUninstallHere() { return RunningUnderWine() && sizeof(void*) == 4; }

    Workstation m_workstation;
};

#define ONLY_IN_THE_FULL_LANES()                                                                        \
    if (OnlyInstallAndUninstallHere())                                                                 \
    GTEST_SKIP() << "the emulated 32-bit Wine runs only the install and the uninstall; the x86-64 lane " \
                    "runs this case on the twin package, the Windows test kit on the shipped one"

TEST_F(MsiPackageTest, InstallsForEveryHostUserAndUninstallsAgain)
{
    ASSERT_FALSE(kCode10.empty()) << kPackage10;
    // The add-on's log goes to the Windows temporary folder unless KHLOG
    // names another file.
    const std::string defaultLog = DefaultAddonLog();
    DeleteIfAny(defaultLog);

    const MsiRun install = Install(kPackage10, "install.log");
    EXPECT_EQ(install.exitCode, 0u) << install.log;
    EXPECT_TRUE(Registered(kCode10));
    ExpectFilesInstalled();
    EXPECT_EQ(UninstallValue(kCode10, "DisplayName"), "Kindharbour Add-on");
    EXPECT_EQ(UninstallValue(kCode10, "Publisher"), "Vantorelle");
    EXPECT_EQ(UninstallValue(kCode10, "DisplayVersion"), "1.0.0");
    EXPECT_EQ(UninstallValue(kCode10, "NoModify"), "1");
    ExpectButtons(true);
    EXPECT_EQ(StatusAllUsers(), 0u);
    const std::string addonLog = LogText(defaultLog);
    EXPECT_TRUE(Contains(addonLog, "start: /install /allusers /log=")) << addonLog;
    EXPECT_TRUE(Contains(addonLog, "user: WSTN, " + Workstation::ToolbarDocument() + ": installed")) << addonLog;
    EXPECT_TRUE(Contains(addonLog, "user: USERS\\anna, " + kAnnaDocument + ": installed")) << addonLog;
    EXPECT_TRUE(Contains(addonLog, "exit: 0")) << addonLog;
    // The installation's own log says where the add-on's is, and how it ended.
    EXPECT_TRUE(Contains(install.log, "its own log: " + defaultLog)) << install.log;
    EXPECT_TRUE(Contains(install.log, "KindharbourAddon.exe /install /allusers ended with 0")) << install.log;

    const MsiRun uninstall = Uninstall(kCode10, "uninstall.log");
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.log;
    EXPECT_FALSE(Registered(kCode10));
    EXPECT_FALSE(UninstallValue(kCode10, "DisplayName").has_value());
    EXPECT_FALSE(Exists(ProgramFolder()));
    ExpectButtons(false);
    // The add-on keeps the button's picture in the artwork folder.
    EXPECT_EQ(ReadBytes(Workstation::Picture()), ReadBytes(Workstation::ShippedPicture()));
    EXPECT_TRUE(Contains(uninstall.log, "KindharbourAddon.exe /remove /allusers ended with 0")) << uninstall.log;
    EXPECT_TRUE(Contains(LogText(kAddonLog), "start: /remove /allusers /log=")) << LogText(kAddonLog);
}

// An install the add-on cannot complete fails with 1603, registers nothing
// and takes its files away again, with the add-on's reason in the log; each
// host user is left as before or completed, as the add-on's own runs leave
// them.  (Wine's msiexec gives 1603 here too: the actions are a DLL's, whose
// failure it reports as Windows does, unlike a failed EXE action's, 1627.)
struct FailureCase {
    const char* name;
    void (*arrange)(Workstation&);
    const char* reason;  // in the installation's log
    const char* addonEnd;
    bool othersCompleted;  // the host users who could be done have the button
};

class MsiFailureTest : public MsiPackageTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(MsiFailureTest, FailsWithTheReasonAndRegistersNothing)
{
    ONLY_IN_THE_FULL_LANES();
    GetParam().arrange(m_workstation);
    const MsiRun install = Install(kPackage10, "failed.log", "KHLOG=\"" + kAddonLog + "\"");
    EXPECT_EQ(install.exitCode, 1603u) << install.log;
    EXPECT_FALSE(Registered(kCode10));
    EXPECT_FALSE(UninstallValue(kCode10, "DisplayName").has_value());
    EXPECT_FALSE(Exists(ProgramFolder() + "KindharbourAddon.exe"));
    EXPECT_TRUE(Contains(install.log, GetParam().reason)) << install.log;
    EXPECT_TRUE(Contains(install.log, std::string("KindharbourAddon.exe /install /allusers ended with ") +
                                          GetParam().addonEnd))
        << install.log;
    EXPECT_TRUE(Contains(install.log, "its own log: " + kAddonLog)) << install.log;
    EXPECT_TRUE(Contains(LogText(kAddonLog), std::string("exit: ") + GetParam().addonEnd)) << LogText(kAddonLog);
    if (GetParam().othersCompleted) {
        EXPECT_EQ(ReadBytes(Workstation::ToolbarDocument()), kFirstInstallDocument);
        EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
    } else {
        EXPECT_FALSE(Exists(Workstation::ToolbarDocument()));
        EXPECT_EQ(ReadBytes(kAnnaDocument), kOtherOnly);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MsiFailureTest,
    testing::Values(
        FailureCase{"NoHostProduct", [](Workstation&) { DeleteIfAny(std::string(kSwDir) + "cadrel.exe"); },
                    "exit: 20 (no supported host product)", "20", false},
        // A user whose document lies outside SWDIR and DATADIR is refused;
        // the others are done.
        FailureCase{"RefusedUser",
                    [](Workstation&) {
                        MakeFolders(kUsers + "zed");
                        MakeFolders("C:\\e2e\\MsiElsewhere");
                        WriteBytes("C:\\e2e\\MsiElsewhere\\ZedBar.xml", kOtherOnly);
                        WriteBytes(kUsers + "zed\\cadrel.ini", "[Toolbar]\r\nPath=C:\\e2e\\MsiElsewhere\\ZedBar.xml\r\n");
                    },
                    "refused: its toolbar document lies outside SWDIR and DATADIR", "1603", true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// An uninstall whose /remove fails for a host user fails too (1603), and the
// product stays installed with its files, so that it can be run again.
TEST_F(MsiPackageTest, UninstallThatCannotRemoveEveryButtonKeepsTheProduct)
{
    ONLY_IN_THE_FULL_LANES();
    ASSERT_EQ(Install(kPackage10, "install.log", "KHLOG=\"" + kAddonLog + "\"").exitCode, 0u);
    // The host holds anna's document open, as it does while she works: her
    // button cannot be taken out.
    std::optional<MsiRun> held;
    {
        HeldFile host(kAnnaDocument, GENERIC_READ | GENERIC_WRITE, 0);
        held = Uninstall(kCode10, "uninstall.log");
    }
    const MsiRun& uninstall = *held;
    EXPECT_EQ(uninstall.exitCode, 1603u) << uninstall.log;
    EXPECT_TRUE(Contains(uninstall.log, "KindharbourAddon.exe /remove /allusers ended with 1603")) << uninstall.log;
    EXPECT_TRUE(Contains(uninstall.log, "user: USERS\\anna, " + kAnnaDocument + ": failed")) << uninstall.log;
    ExpectFilesInstalled();
    EXPECT_EQ(ReadBytes(kAnnaDocument), kOwnAndOther);
    // The launcher stays while a button may still start it.
    EXPECT_TRUE(Exists(Workstation::Launcher()));
    if (RunningUnderWine()) {
        // Wine's msiexec keeps the files but drops the product's
        // registration all the same (Windows Installer rolls the whole
        // uninstall back): an install puts it back, and the uninstall then
        // goes through.
        EXPECT_FALSE(Registered(kCode10));
        ASSERT_EQ(Install(kPackage10, "reinstall.log", "KHLOG=\"" + kAddonLog + "\"").exitCode, 0u);
    } else {
        EXPECT_TRUE(Registered(kCode10));
        EXPECT_EQ(UninstallValue(kCode10, "DisplayName"), "Kindharbour Add-on");
    }

    // Once the host lets go, the uninstall goes through.
    const MsiRun again = Uninstall(kCode10, "uninstall-again.log");
    EXPECT_EQ(again.exitCode, 0u) << again.log;
    EXPECT_FALSE(Registered(kCode10));
    ExpectButtons(false);
}

TEST_F(MsiPackageTest, RepairPutsBackTheFilesAndTheButtons)
{
    ONLY_IN_THE_FULL_LANES();
    ASSERT_EQ(Install(kPackage10, "install.log", "KHLOG=\"" + kAddonLog + "\"").exitCode, 0u);
    DeleteIfAny(ProgramFolder() + "KindHarb.exe");
    WriteBytes(kAnnaDocument, kOtherOnly);

    // Programs and Features' Repair is "msiexec /fomus"; Wine's msiexec
    // takes no /f (it ends with 1 and does nothing), so there the same
    // reinstallation goes through the properties /f stands for.
    const std::string repairCommand =
        RunningUnderWine() ? "/i " + kCode10 + " REINSTALL=ALL REINSTALLMODE=omus" : "/fomus " + kCode10;
    const MsiRun repair = Msiexec(repairCommand + " KHLOG=\"" + kAddonLog + "\"", "repair.log");
    EXPECT_EQ(repair.exitCode, 0u) << repair.log;
    ExpectFilesInstalled();
    ExpectButtons(true);
    EXPECT_TRUE(Contains(repair.log, "KindharbourAddon.exe /install /allusers ended with 0")) << repair.log;
    EXPECT_EQ(StatusAllUsers(), 0u);
}

TEST_F(MsiPackageTest, LaterVersionReplacesTheEarlierOne)
{
    ONLY_IN_THE_FULL_LANES();
    ASSERT_FALSE(kCode11.empty()) << kPackage11;
    ASSERT_NE(kCode10, kCode11);
    EXPECT_EQ(PackageProperty(kPackage10, "UpgradeCode"), PackageProperty(kPackage11, "UpgradeCode"));
    ASSERT_EQ(Install(kPackage10, "install.log", "KHLOG=\"" + kAddonLog + "\"").exitCode, 0u);
    DeleteIfAny(kAddonLog);
    DeleteIfAny(DefaultAddonLog());

    const MsiRun upgrade = Install(kPackage11, "upgrade.log", "KHLOG=\"" + kAddonLog + "\"");
    EXPECT_EQ(upgrade.exitCode, 0u) << upgrade.log;
    EXPECT_FALSE(Registered(kCode10));
    EXPECT_FALSE(UninstallValue(kCode10, "DisplayName").has_value());
    EXPECT_TRUE(Registered(kCode11));
    EXPECT_EQ(UninstallValue(kCode11, "DisplayVersion"), "1.1.0");
    ExpectFilesInstalled();
    ExpectButtons(true);
    EXPECT_EQ(StatusAllUsers(), 0u);
    const std::string addonLog = LogText(kAddonLog) + LogText(DefaultAddonLog());
    EXPECT_EQ(Count(addonLog, "start: /install /allusers /log="), 1u) << addonLog;
    if (RunningUnderWine()) {
        // Wine's msiexec removes the earlier version without telling it
        // that an upgrade removes it (no UPGRADINGPRODUCTCODE), so its
        // /remove runs; this version's /install, after it, puts the buttons
        // back (they are there above).
        EXPECT_EQ(Count(addonLog, "start: /remove /allusers /log="), 1u) << addonLog;
    } else {
        // Windows Installer must not run it: the buttons stay throughout.
        EXPECT_EQ(Count(addonLog, "start: /remove"), 0u) << addonLog;
    }
}

TEST_F(MsiPackageTest, EarlierVersionOverALaterOneIsRefused)
{
    ONLY_IN_THE_FULL_LANES();
    ASSERT_EQ(Install(kPackage11, "install.log", "KHLOG=\"" + kAddonLog + "\"").exitCode, 0u);
    DeleteIfAny(kAddonLog);

    const MsiRun downgrade = Install(kPackage10, "downgrade.log", "KHLOG=\"" + kAddonLog + "\"");
    EXPECT_EQ(downgrade.exitCode, 1603u) << downgrade.log;
    // Windows Installer logs the launch condition's message; Wine's
    // msiexec fails the condition without it.
    if (!RunningUnderWine()) {
        EXPECT_TRUE(Contains(downgrade.log, "A later version of Kindharbour Add-on is already installed."))
            << downgrade.log;
    }
    EXPECT_TRUE(Contains(downgrade.log, "NEWERFOUND = " + kCode11)) << downgrade.log;
    EXPECT_FALSE(Registered(kCode10));
    EXPECT_TRUE(Registered(kCode11));
    EXPECT_EQ(UninstallValue(kCode11, "DisplayVersion"), "1.1.0");
    ExpectButtons(true);
    // The add-on did not run at all.
    EXPECT_FALSE(Exists(kAddonLog));
}

}  // namespace
