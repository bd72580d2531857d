/*
 * Tests the text rules behind changing and restoring a machine's settings: which paths may be
 * opened up, whether a section of an ini file can be written back exactly, and how two states of a
 * section differ. CheckSection works on the text of a whole file and returns the section's entries
 * together with the problems that stand in the way. SectionEntries and DifferingLines take the
 * other form, a block of entries that each end in a NUL, with one more NUL at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolders.h"
#include "WinIniSection.h"

namespace {

using kit::CheckSection;
using kit::DifferingLines;
using kit::MayOpenUp;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Lets a whole list be compared at once, so that a failure prints both lists in readable form.
std::vector<std::string> Narrow(const std::vector<std::wstring>& lines)
{
    std::vector<std::string> narrow;
    for (const std::wstring& line : lines)
        narrow.push_back(Narrow(line));
    return narrow;
}

TEST(KitOpenUp, OnlyTheTestsOwnFolderAndWhatIsInIt)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* path;
        bool allowed;
    };
    // The folder itself and what lies below it are allowed. A shared beginning is not enough:
    // C:\TessalyX\a starts with C:\Tessaly, but no backslash follows there.
    const Case cases[] = {
        {L"C:\\Tessaly", L"C:\\Tessaly", true},
        {L"C:\\Tessaly", L"C:\\Tessaly\\SW\\CAToolbar.xml", true},
        {L"C:\\Tessaly", L"C:\\", false},
        {L"C:\\Tessaly", L"C:\\Tessaly.kindharbour-kit-saved", false},
        {L"C:\\Tessaly", L"C:\\TessalyX\\a", false},
        {L"C:\\e2e", L"C:\\e2e\\opened.txt", true},
        // The Windows folder's KindHarb.ini is a place of its own, a file:
        // neither it nor the Windows folder is ever opened up.
        {L"", L"C:\\Windows\\KindHarb.ini", false},
        {L"", L"C:\\Windows", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayOpenUp(c.folder, c.path), c.allowed) << Narrow(c.folder) << " / " << Narrow(c.path);
}

TEST(KitWinIniSection, WrittenBackExactlyOrTheReason)
{
    struct Case {
        const char* name;
        std::wstring file;
        bool found;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"none", L"[windows]\r\nload=\r\n", false, {}},
        {"plain, letter case of the name ignored",
         L"[windows]\r\nload=\r\n[TALLOWMERE]\r\nSWDIR=C:\\Tessaly\\SW\\\r\nDATADIR=\r\n\r\n[mail]\r\nMAPI=1\r\n",
         true,
         {}},
        {"LF only, last line without end", L"[Tallowmere]\nSWDIR=C:\\A\\\nusername=agent7", true, {}},
        {"a comment", L"[Tallowmere]\r\n; set by the host suite\r\nSWDIR=C:\\A\\\r\n", true,
         {"line 2 \"; set by the host suite\": a comment or a line without '='"}},
        {"a line without '='", L"[Tallowmere]\r\nSWDIR=C:\\A\\\r\nnovalue\r\n", true,
         {"line 3 \"novalue\": a comment or a line without '='"}},
        {"a key twice, in another letter case", L"[Tallowmere]\r\nSWDIR=C:\\A\\\r\nswdir=C:\\B\\\r\n", true,
         {"line 3 \"swdir=C:\\B\\\": the key swdir a second time (Windows reads the first)"}},
        {"blanks around the '='", L"[Tallowmere]\r\nSWDIR = C:\\A\\\r\n", true,
         {"line 2 \"SWDIR = C:\\A\\\": blanks around the key or the value"}},
        {"the section twice", L"[Tallowmere]\r\nSWDIR=C:\\A\\\r\n[x]\r\n[Tallowmere]\r\nDATADIR=\r\n", true,
         {"line 4 \"[Tallowmere]\": the section a second time"}},
        {"another section's comments do not count", L"[x]\r\n;note\r\n[Tallowmere]\r\nSWDIR=\r\n", true, {}},
        {"a comment holding '='", L"[Tallowmere]\r\n;SWDIR=D:\\Old\\SW\\\r\nSWDIR=C:\\A\\\r\n", true,
         {"line 2 \";SWDIR=D:\\Old\\SW\\\": a comment or a line without '='"}},
        {"a comment after blanks", L"[Tallowmere]\r\n  \t;DATADIR=x\r\n", true,
         {"line 2 \"  \t;DATADIR=x\": a comment or a line without '='"}},
        // Still the host suite's: found, with nothing to refuse in it.
        {"empty", L"[windows]\r\n[Tallowmere]\r\n[mail]\r\nMAPI=1\r\n", true, {}},
        {"empty, at the end without a line end", L"[windows]\r\nload=\r\n[Tallowmere]", true, {}},
    };
    for (const Case& c : cases) {
        const kit::SectionCheck check = CheckSection(c.file, L"Tallowmere");
        EXPECT_EQ(check.found, c.found) << c.name;
        EXPECT_EQ(Narrow(check.problems), c.problems) << c.name;
    }
}

TEST(KitWinIniSection, ItsEntriesAsTheFileHoldsThem)
{
    const std::wstring file =
        L"[windows]\r\nload=\r\n[Tallowmere]\r\nSWDIR=C:\\A\\\r\n\r\nusername=agent7\r\n[mail]\r\nMAPI=1\r\n";
    // The name is given in lower case on purpose, as the section must be found in any letter case.
    // The blank line between the two entries is left out of the result.
    EXPECT_EQ(Narrow(CheckSection(file, L"tallowmere").entries),
              (std::vector<std::string>{"SWDIR=C:\\A\\", "username=agent7"}));
    // The length 8 is needed because the text holds NULs: A=1 and its NUL take 4, B= and its NUL
    // take 3, and the closing NUL is the last.
    EXPECT_EQ(Narrow(kit::SectionEntries(std::wstring(L"A=1\0B=\0\0", 8))), (std::vector<std::string>{"A=1", "B="}));
    EXPECT_EQ(Narrow(kit::SectionEntries(L"")), std::vector<std::string>{});
}

TEST(KitWinIniSection, DifferingLinesNameWhatWentAndWhatCame)
{
    // The lengths count the embedded NULs: 12 + 14 + 16 + 1 make 43 here, and 12 + 14 + 1 make 27
    // below. A wrong length would cut entries off or read past the literal.
    const std::wstring before(L"SWDIR=C:\\A\\\0DATADIR=C:\\D\\\0username=agent7\0\0", 43);
    const std::wstring after(L"SWDIR=C:\\B\\\0DATADIR=C:\\D\\\0\0", 27);
    // A changed value shows up twice, as the old line with a minus and the new one with a plus.
    // Removed lines come first, and the unchanged DATADIR is not listed.
    EXPECT_EQ(Narrow(DifferingLines(before, after)),
              (std::vector<std::string>{"- SWDIR=C:\\A\\", "- username=agent7", "+ SWDIR=C:\\B\\"}));
    EXPECT_EQ(Narrow(DifferingLines(before, before)), std::vector<std::string>{});
}

}  // namespace
