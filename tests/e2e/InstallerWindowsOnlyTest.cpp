// End-to-end tests of what only Windows can answer: the access-control lists
// of a toolbar document that an install and a remove rewrite,
// a document the user may write but not delete, and Microsoft's own XML
// parser on a UTF-16 document.  Wine enforces no access-control entry, and
// its XML parser is not Microsoft's: under Wine every case is skipped, with
// the reason.  The installer runs from its command line, without windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AccessControl.h"
#include "ExpectedTexts.h"
#include "Files.h"
#include "Platform.h"
#include "ToolbarDocuments.h"
#include "Utf16Documents.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

const std::string kDocument = Workstation::ToolbarDocument();
// The software folder, where the document lies, without its backslash.
const std::string kSwFolder = std::string(kSwDir).substr(0, std::string(kSwDir).size() - 1);

class WindowsOnlyTest : public testing::Test {
protected:
    // A fresh workstation of the toolbar route with `document`.
    void LayOut(const std::string& document)
    {
        m_workstation.Reset();
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        WriteBytes(kDocument, document);
    }

    static WindowlessRun RunInstaller(const std::string& command)
    {
        return RunWithoutWindows(std::string(kSetupDir) + "\\KindharbourAddon.exe", command,
                                 kSetupDir);
    }

    // The files a rewrite makes beside the document, left behind.
    static std::vector<std::string> LeftBeside()
    {
        std::vector<std::string> names = Names(kSwDir, "khb*.tmp");
        for (const std::string& name : Names(kSwDir, "CAToolbar.xml.*.bak"))
            names.push_back(name);
        return names;
    }

    Workstation m_workstation;
};

// The owner's part of a security descriptor in the system's text form, for
// the account `sid` ("O:BA" for the Administrators group).
std::string OwnerText(const std::string& sid)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    char* text = nullptr;
    std::string owner;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(("O:" + sid).c_str(), SDDL_REVISION_1,
                                                             &descriptor, nullptr) &&
        ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             OWNER_SECURITY_INFORMATION, &text, nullptr))
        owner = text;
    LocalFree(text);
    LocalFree(descriptor);
    return owner;
}

// The owner the run's new files get: its token's default owner, which is
// the Administrators group for a split administrator's elevated token, and
// the user where the token is not split (UAC off, Windows Sandbox).
std::string DefaultOwnerText()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    std::vector<BYTE> buffer(256);
    DWORD size = 0;
    std::string owner;
    char* sid = nullptr;
    if (GetTokenInformation(token, TokenOwner, buffer.data(), static_cast<DWORD>(buffer.size()), &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner, &sid))
        owner = OwnerText(sid);
    LocalFree(sid);
    CloseHandle(token);
    return owner;
}

// The document's access-control list, an entry of its own included, comes
// through an install and a remove as it was: ReplaceFile carries the list
// over to the new file.  The owner is not promised (ReplaceFile is not
// documented to keep it): it is the one the test gave the document, or the
// one the run's new files get.
TEST_F(WindowsOnlyTest, RewrittenDocumentKeepsItsAccessControlList)
{
    E2E_SKIP_UNDER_WINE("Wine enforces no access-control list and carries none through a "
                        "rewrite: only Windows can say whether the document keeps its own");
    LayOut(kOtherOnly);
    SetSecurityText(kDocument, OWNER_SECURITY_INFORMATION, std::string("O:") + kAdministrators);
    // Users may read it, LocalService may read it and write its extended
    // attributes: entries no folder passes on.
    // Explicit entries go before the inherited ones.
    std::string dacl = SecurityText(kDocument, DACL_SECURITY_INFORMATION);
    dacl.insert(std::min(dacl.find('('), dacl.size()),
                std::string("(A;;FR;;;") + kUsers + ")(A;;0x120099;;;" + kLocalService + ")");
    SetSecurityText(kDocument, DACL_SECURITY_INFORMATION, dacl);
    const std::string before = SecurityText(kDocument, DACL_SECURITY_INFORMATION);
    const std::vector<std::string> entries = ExplicitEntries(kDocument);
    ASSERT_EQ(entries.size(), 2u) << before;
    const std::vector<std::string> owners = {OwnerText(kAdministrators), DefaultOwnerText()};
    const auto ownerIsOneOf = [&] {
        const std::string owner = SecurityText(kDocument, OWNER_SECURITY_INFORMATION);
        return testing::AssertionResult(std::find(owners.begin(), owners.end(), owner) != owners.end())
               << "owner " << owner << ", neither " << owners[0] << " nor the default " << owners[1];
    };

    const WindowlessRun install = RunInstaller("/install");
    EXPECT_EQ(install.exitCode, 0u) << install.output;
    EXPECT_EQ(ReadBytes(kDocument), kOwnAndOther);
    EXPECT_EQ(SecurityText(kDocument, DACL_SECURITY_INFORMATION), before) << "after the install";
    EXPECT_EQ(ExplicitEntries(kDocument), entries) << "after the install";
    EXPECT_TRUE(ownerIsOneOf()) << "after the install";

    const WindowlessRun remove = RunInstaller("/remove");
    EXPECT_EQ(remove.exitCode, 0u) << remove.output;
    EXPECT_EQ(ReadBytes(kDocument), kOtherOnly);
    EXPECT_EQ(SecurityText(kDocument, DACL_SECURITY_INFORMATION), before) << "after the remove";
    EXPECT_EQ(ExplicitEntries(kDocument), entries) << "after the remove";
    EXPECT_TRUE(ownerIsOneOf()) << "after the remove";
    EXPECT_EQ(LeftBeside(), std::vector<std::string>{});
}

// A document the user may write but not delete, in a folder that lets none
// of its files go (a common share permission): the install writes it in
// place, keeps its entries, the deny ones too, and leaves no file beside it
// or in the user's temporary folder.
TEST_F(WindowsOnlyTest, DocumentThatMayBeWrittenButNotDeletedIsRewrittenInPlace)
{
    E2E_SKIP_UNDER_WINE("Wine does not enforce a deny entry: the document could be deleted all "
                        "the same");
    LayOut(kOtherOnly);
    AccessEntries access;
    access.Deny(kSwFolder, FILE_DELETE_CHILD);
    access.Deny(kDocument, DELETE);
    const std::vector<std::string> entries = ExplicitEntries(kDocument);
    const std::vector<std::string> copies = Names(UserTempFolder(), "CAToolbar.xml.*.bak");

    const WindowlessRun install = RunInstaller("/install");
    EXPECT_EQ(install.exitCode, 0u) << install.output;
    EXPECT_EQ(ReadBytes(kDocument), kOwnAndOther);
    EXPECT_EQ(ExplicitEntries(kDocument), entries);
    EXPECT_EQ(LeftBeside(), std::vector<std::string>{});
    EXPECT_EQ(Names(UserTempFolder(), "CAToolbar.xml.*.bak"), copies);
}

// Microsoft's XML parser lays a UTF-16 document out its own way: install,
// remove, install, remove keep what any layout keeps (Utf16Documents.h), and
// the second install and remove give the bytes of the first.
TEST_F(WindowsOnlyTest, Utf16DocumentThroughMicrosoftsParserKeepsItsPromises)
{
    E2E_SKIP_UNDER_WINE("about Microsoft's MSXML; Wine's own is stated byte for byte by "
                        "InstallerActionsTest.Utf16DocumentStaysUtf16WithItsBlanks");
    const std::string note =
        "\t\t<Button>\n"
        "\t\t\t<Picture>C:\\Apps\\note.bmp</Picture>\n"
        "\t\t\t<ActionType>E</ActionType>\n"
        "\t\t\t<Action>C:\\Apps\\note.exe</Action>\n"
        "\t\t\t<Argument> </Argument>\n"
        "\t\t\t<ToolTip>Note</ToolTip>\n"
        "\t\t</Button>\n";
    LayOut(Utf16(Crlf(Document(note))));

    std::optional<std::string> installed;
    std::optional<std::string> removed;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const char* command : {"/install", "/remove"}) {
            const bool install = std::string(command) == "/install";
            const WindowlessRun run = RunInstaller(command);
            EXPECT_EQ(run.exitCode, 0u) << run.output;
            const std::vector<std::string> buttons =
                install ? std::vector<std::string>{note, kOwnButton} : std::vector<std::string>{note};
            EXPECT_EQ(BrokenUtf16Promises(kDocument, buttons), "") << command;
            std::optional<std::string>& first = install ? installed : removed;
            if (round == 1)
                first = ReadBytes(kDocument);
            else
                EXPECT_EQ(ReadBytes(kDocument), first) << "the second " << command;
        }
    }
    EXPECT_EQ(LeftBeside(), std::vector<std::string>{});
}

}  // namespace
