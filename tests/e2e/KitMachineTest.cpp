// What the test kit's runner saves and puts back, exercised in a few
// seconds: the kit's own checks (tests/kit/put-back.sh) run this program
// alone, with /only=e2e_kit_machine, on a machine seeded with the host
// suite's folders, settings and browser choice, and compare the machine
// byte for byte afterwards.  It also holds the shared lookup of the user's
// browser choice (driver/UrlChoice.h) to the way Windows 11 keeps it.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "AccessControl.h"
#include "Files.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "UrlChoice.h"
#include "Wait.h"

namespace {

using namespace e2e;

// A layout of UrlAssociations of the test's own, so that the user's real
// choice is never touched; volatile, so that it goes at the latest when the
// user signs out.
constexpr wchar_t kScratch[] = L"Software\\KindharbourE2E\\UrlAssociations";

void SetProgId(const std::wstring& key, const wchar_t* progId)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\" + key).c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const LSTATUS status =
        RegSetValueExW(handle, L"ProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId),
                       static_cast<DWORD>((wcslen(progId) + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    ASSERT_EQ(status, ERROR_SUCCESS);
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(KitMachine, ChoiceOfBrowserIsReadFromUserChoiceLatestFirst)
{
    struct Case {
        const char* name;
        const wchar_t* latest;      // https\UserChoiceLatest\ProgId, value ProgId
        const wchar_t* latestHigh;  // https\UserChoiceLatest, value ProgId (not where Windows keeps it)
        const wchar_t* choice;      // https\UserChoice, value ProgId
        const char* expected;
    };
    const Case cases[] = {
        {"both: the latest wins over a stale UserChoice", L"KhMadeUp.Latest", nullptr, L"KhMadeUp.Stale",
         "KhMadeUp.Latest"},
        {"the latest only", L"KhMadeUp.Latest", nullptr, nullptr, "KhMadeUp.Latest"},
        {"UserChoice only", nullptr, nullptr, L"KhMadeUp.Stale", "KhMadeUp.Stale"},
        {"a value on UserChoiceLatest itself is not the choice", nullptr, L"KhMadeUp.High", L"KhMadeUp.Stale",
         "KhMadeUp.Stale"},
        {"a name reaching into other keys", L"..\\Evil", nullptr, nullptr, ""},
        {"none", nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KindharbourE2E");
        if (c.latest)
            SetProgId(L"https\\UserChoiceLatest\\ProgId", c.latest);
        if (c.latestHigh)
            SetProgId(L"https\\UserChoiceLatest", c.latestHigh);
        if (c.choice)
            SetProgId(L"https\\UserChoice", c.choice);
        EXPECT_EQ(Narrow(ChosenProgId(HKEY_CURRENT_USER, kScratch, L"https")), c.expected) << c.name;
        EXPECT_EQ(Narrow(ChosenProgId(HKEY_CURRENT_USER, kScratch, L"http")), "") << c.name;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KindharbourE2E");
    HKEY left = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\KindharbourE2E", 0, KEY_READ, &left), ERROR_FILE_NOT_FOUND);
    if (left)
        RegCloseKey(left);
}

// Writes into every place the runner saves, as the installer's and the
// launcher's tests do, and checks each change took.  With KH_KIT_HOLD
// naming a file, it then waits while that file exists (at most two
// minutes), so that the kit's checks can stop or start a run meanwhile,
// and then writes them all again.
TEST(KitMachine, ChangesWhatTheKitPutsBack)
{
    RegisterOpenRecorder(PathFromTestProgram("recorder.exe"));
    const std::string written = "written by e2e_kit_machine\r\n";
    const std::vector<std::string> files = {"C:\\Tessaly\\SW\\KIT-TEST.txt", "C:\\KindharbourSetup\\KIT-TEST.txt",
                                            "C:\\e2e\\KIT-TEST.txt", WindowsFolder() + "\\KindHarb.ini"};
    for (const std::string& file : files) {
        const size_t slash = file.find_last_of('\\');
        MakeFolders(file.substr(0, slash));
        WriteBytes(file, written);
    }
    // A read-only file, as the locked-document cases leave one.
    SetAttributes("C:\\Tessaly\\SW\\KIT-TEST.txt", FILE_ATTRIBUTE_READONLY);
    SetWinIniValue("Tallowmere", "SWDIR", "C:\\Tessaly\\SW\\");
    SetWinIniValue("Tallowmere", "DATADIR", "C:\\Tessaly\\Data\\");
    SetWinIniValue("Tallowmere", "username", std::nullopt);

    for (const std::string& file : files)
        EXPECT_EQ(ReadBytes(file), written) << file;
    EXPECT_EQ(WinIniValue("Tallowmere", "SWDIR"), "C:\\Tessaly\\SW\\");
    EXPECT_EQ(WinIniValue("Tallowmere", "username"), std::nullopt);

    char hold[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("KH_KIT_HOLD", hold, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        // The sign for the kit's checks that everything is changed.
        WriteBytes("C:\\e2e\\KIT-CHANGED.txt", written);
        PollUntil([&] { return !Exists(hold); }, Duration{120000});
        // Then writes on, as a test program does: one its runner's end did
        // not stop would write into the places after they were put back.
        for (const std::string& file : files) {
            MakeFolders(file.substr(0, file.find_last_of('\\')));
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            WriteBytes(file, written);
        }
        SetWinIniValue("Tallowmere", "username", std::nullopt);
        SetWinIniValue("Tallowmere", "SWDIR", "C:\\Tessaly\\SW\\");
    }
}

// Who may change a key of the runner's saved state besides the
// administrators and SYSTEM, as text ("" when nobody), the key and all
// below it.
std::string OthersWhoMayWrite(HKEY key, const std::string& path)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(key, SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return path + ": its security cannot be read";
    const auto trusted = [](PSID sid) {
        return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
    };
    const auto name = [](PSID sid) {
        char* text = nullptr;
        std::string result = ConvertSidToStringSidA(sid, &text) ? text : "?";
        LocalFree(text);
        return result;
    };
    std::string others;
    if (!owner || !trusted(owner))
        others += path + ": owned by " + (owner ? name(owner) : "nobody") + "\n";
    if (!dacl)
        others += path + ": no access-control list (everyone)\n";
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        if ((ace->Mask & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | WRITE_DAC | WRITE_OWNER | DELETE |
                          GENERIC_WRITE | GENERIC_ALL)) &&
            !trusted(sid))
            others += path + ": " + name(sid) + " may write\n";
    }
    LocalFree(descriptor);
    for (DWORD i = 0;; ++i) {
        char child[256];
        DWORD length = sizeof child;
        if (RegEnumKeyExA(key, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY handle = nullptr;
        if (RegOpenKeyExA(key, child, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
            others += path + "\\" + child + ": cannot be opened\n";
            continue;
        }
        others += OthersWhoMayWrite(handle, path + "\\" + child);
        RegCloseKey(handle);
    }
    return others;
}

// Run by the kit, the runner's saved state is there: the administrators'
// alone, owner and access, and no copy of a user's key keeping that user's
// permissions.
TEST(KitMachine, TheSavedStateIsTheAdministratorsAlone)
{
    HKEY state = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\KindharbourTestKit", 0, KEY_READ, &state) != ERROR_SUCCESS)
        GTEST_SKIP() << "no saved state: not run by the test kit";
    EXPECT_EQ(OthersWhoMayWrite(state, "HKLM\\Software\\KindharbourTestKit"), "");
    RegCloseKey(state);
}

// ---------------------------------------------------------------------------
// The tests' own folders, which the elevated tests write, delete in and
// start programs from

// The entries of an access list in the system's text form, "(...)" each.
std::vector<std::string> EntriesOf(const std::string& text)
{
    std::vector<std::string> entries;
    for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1))
        entries.push_back(text.substr(open, text.find(')', open) - open + 1));
    return entries;
}

TEST(KitMachine, FoldersTheTestsMakeAtTheDriveRootAreTheAdministratorsAlone)
{
    E2E_SKIP_UNDER_WINE("Wine gives a new folder its default security, not the one asked for at its creation");
    DeleteTree("C:\\e2e");
    MakeFolders("C:\\e2e\\made");

    const std::string text = SecurityText("C:\\e2e", DACL_SECURITY_INFORMATION);
    EXPECT_EQ(text.substr(0, 3), "D:P") << text << ": inherits the root's entries";
    EXPECT_EQ(EntriesOf(text), (std::vector<std::string>{"(A;OICI;FA;;;SY)", "(A;OICI;FA;;;BA)",
                                                          "(A;OICI;0x1200a9;;;BU)"}))
        << text;
    // Below it nothing of its own: what it inherits.
    EXPECT_EQ(ExplicitEntries("C:\\e2e\\made"), std::vector<std::string>{});
    DeleteTree("C:\\e2e");
}

// Turns on a privilege the elevated test program holds disabled.
void EnablePrivilege(const char* name)
{
    HANDLE token = nullptr;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    const bool enabled = LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) &&
                         AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                         GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    ASSERT_TRUE(enabled) << "cannot enable " << name;
}

// A folder at the root that another account made first is not taken for
// the tests' own.
TEST(KitMachine, AFolderAtTheDriveRootOfAnotherAccountIsRefused)
{
    E2E_SKIP_UNDER_WINE("Wine keeps a file's owner whatever it is asked to set");
    DeleteTree("C:\\e2e");
    ASSERT_TRUE(CreateDirectoryA("C:\\e2e", nullptr));
    // Only the restore privilege lets an administrator give a folder away.
    EnablePrivilege(SE_RESTORE_NAME);
    if (HasFatalFailure())
        return;
    SetSecurityText("C:\\e2e", OWNER_SECURITY_INFORMATION, std::string("O:") + kLocalService);

    try {
        MakeFolders("C:\\e2e\\sw");
        ADD_FAILURE() << "MakeFolders took a folder of LocalService's";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("belongs neither to the administrators nor to this user"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(Exists("C:\\e2e\\sw"));
    DeleteTree("C:\\e2e");
}

// DeleteTree takes a junction away, never what it leads to: one among the
// folder's contents, and one named as the folder itself.
TEST(KitMachine, DeleteTreeTakesAJunctionAwayAndLeavesWhatItLeadsTo)
{
    E2E_SKIP_UNDER_WINE("Wine makes no junction (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED)");
    const std::string kept = "C:\\e2e\\links\\kept";
    DeleteTree("C:\\e2e\\links");
    MakeFolders(kept);
    MakeFolders("C:\\e2e\\links\\tree");
    WriteBytes(kept + "\\file.txt", "kept");
    ASSERT_TRUE(MakeJunction("C:\\e2e\\links\\tree\\inner", kept)) << "error " << GetLastError();
    ASSERT_TRUE(MakeJunction("C:\\e2e\\links\\alias", kept)) << "error " << GetLastError();
    ASSERT_EQ(ReadBytes("C:\\e2e\\links\\alias\\file.txt"), "kept") << "the junction leads nowhere";

    DeleteTree("C:\\e2e\\links\\tree");
    DeleteTree("C:\\e2e\\links\\alias");

    EXPECT_FALSE(Exists("C:\\e2e\\links\\tree"));
    EXPECT_FALSE(Exists("C:\\e2e\\links\\alias"));
    EXPECT_EQ(ReadBytes(kept + "\\file.txt"), "kept");
    DeleteTree("C:\\e2e\\links");
}

}  // namespace
