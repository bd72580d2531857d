// The installer facing a host file whose read-only or hidden attribute
// cannot be cleared.  On Windows that takes an access right the user lacks;
// under Wine, only a file the Linux side made immutable (chattr +i) refuses
// the change, which a Windows program cannot do itself.  So each case runs
// in two stages, driven by locked-attributes.sh:
//
//   KH_LOCK_STAGE=prepare  lays the workstation out and names the files to
//                          lock, one per line, in C:\e2e\lock.txt
//   (the script makes them immutable)
//   KH_LOCK_STAGE=check    runs the installer and checks what it says
//
// Without KH_LOCK_STAGE, on Windows, each case does both at once and locks
// the file itself, with an entry that denies everyone the right to write its
// attributes (taken away again when the case ends).  Under Wine without
// KH_LOCK_STAGE the cases are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AccessControl.h"
#include "Files.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const char kLockList[] = "C:\\e2e\\lock.txt";
const std::string kNoAction = "  This program will not be able to take any action.";

std::string LockedNote(const std::string& path)
{
    return "The file " + path + " is read-only or hidden and the attributes cannot be changed." + kNoAction;
}

std::string Stage()
{
    const char* stage = std::getenv("KH_LOCK_STAGE");
    return stage ? stage : "";
}

const std::string kToolbar =
    "<CadrelleToolbar>\r\n\t<Buttons>\r\n\t</Buttons>\r\n</CadrelleToolbar>";

class LockedAttributesTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Stage().empty()) {
            E2E_SKIP_UNDER_WINE(kLockedFileUnderWine);
        }
    }

    // Prepare: a fresh workstation, with `locked` read-only and listed for
    // locking.  True in the check stage, where the test goes on.  Without a
    // stage (Windows) the file is locked here and the test goes on.
    bool Prepare(const std::function<void(Workstation&)>& layOut, const std::string& locked)
    {
        if (Stage() == "check")
            return true;
        Workstation workstation;
        workstation.Reset();
        layOut(workstation);
        SetAttributes(locked, FILE_ATTRIBUTE_READONLY);
        if (Stage().empty()) {
            m_lock.Deny(locked, FILE_WRITE_ATTRIBUTES);
            return true;
        }
        MakeFolders("C:\\e2e");
        WriteBytes(kLockList, locked + "\n");
        return false;
    }

    // The installer opens blocked by the locked file, with the product line
    // shown, and Cancel ends it.
    static void ExpectBlocked(const std::string& locked, const std::string& sysInfo)
    {
        Process installer = Workstation::StartInstaller();
        const InstallerView view = WaitForInstaller(installer);
        EXPECT_EQ(view.note, LockedNote(locked));
        EXPECT_TRUE(view.sysInfoVisible);
        EXPECT_EQ(view.sysInfo, sysInfo);
        EXPECT_FALSE(view.okEnabled);
        EXPECT_FALSE(view.removeVisible);
        Click(view.dialog, kIdCancel);
        installer.WaitForExit();
    }

private:
    AccessEntries m_lock;  // the Windows form of the lock
};

TEST_F(LockedAttributesTest, ToolbarDocumentBlocksTheInstall)
{
    const std::string document = Workstation::ToolbarDocument();
    if (!Prepare([&](Workstation& w) {
            w.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", "3.10"});
            WriteBytes(document, kToolbar);
        }, document))
        return;

    ExpectBlocked(document, "System Information:\tCadrelle 3.10.0.0");
    EXPECT_NE(Attributes(document) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(LockedAttributesTest, DisplaySettingsBlockTheInstall)
{
    const std::string displayIni = Workstation::DisplayIni();
    if (!Prepare([&](Workstation& w) {
            w.AddHostProgram("tmlogon.exe", HostVersion{"3.60.0.0", "3.60"});
            WriteBytes(displayIni, "[DELVA_COMPANIONS]\r\n");
        }, displayIni))
        return;

    ExpectBlocked(displayIni, "System Information:\tTallowmere 3.60");
}

// Seen before the install's first change: nothing is copied or deleted.
TEST_F(LockedAttributesTest, PictureStopsTheInstallBeforeAnyChange)
{
    const std::string picture = Workstation::Picture();
    if (!Prepare([&](Workstation& w) {
            w.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", "3.10"});
            WriteBytes(picture, "old picture");
            WriteBytes(Workstation::LauncherSettings(), "[Settings]\r\nUrl=https://example.org/\r\n");
        }, picture))
        return;

    Process installer = Workstation::StartInstaller();
    const InstallerView view = WaitForInstaller(installer);
    ASSERT_TRUE(view.okEnabled);
    Click(view.dialog, kIdOk);
    EXPECT_EQ(AnswerMessageBox(installer), LockedNote(picture));
    installer.WaitForExit();

    EXPECT_FALSE(Exists(Workstation::Launcher()));
    EXPECT_EQ(ReadBytes(Workstation::LauncherSettings()), "[Settings]\r\nUrl=https://example.org/\r\n");
    EXPECT_EQ(ReadBytes(picture), "old picture");
    EXPECT_FALSE(Exists(Workstation::ToolbarDocument()));
}

}  // namespace
