#include "HostPaths.h"

#include <gtest/gtest.h>

TEST(CadrelIniPath, UserFolderOrWorkstation)
{
    EXPECT_EQ(CadrelIniPath("D:\\Host\\Data\\", "agent1"), "D:\\Host\\Data\\USERS\\agent1\\cadrel.ini");
    EXPECT_EQ(CadrelIniPath("D:\\Host\\Data\\", ""), "D:\\Host\\Data\\WSTN\\cadrel.ini");
    // Names are appended as they stand: no separator is added, nothing trimmed.
    EXPECT_EQ(CadrelIniPath("D:\\Data", " Agent "), "D:\\DataUSERS\\ Agent \\cadrel.ini");
}

TEST(ToolbarFilePath, PathValueOrDefaultDocument)
{
    EXPECT_EQ(ToolbarFilePath("E:\\Bars\\mine.xml", "C:\\SW\\"), "E:\\Bars\\mine.xml");
    EXPECT_EQ(ToolbarFilePath("", "C:\\SW\\"), "C:\\SW\\CAToolbar.xml");
    EXPECT_EQ(ToolbarFilePath(" ", "C:\\SW\\"), " ");
}

TEST(FolderOfModulePath, CutsAtTheLastBackslashThatStartsACharacter)
{
    auto noLeadBytes = [](unsigned char) { return false; };
    // 0x83 0x5C is one double-byte character in code page 932 whose second
    // byte is a backslash.
    auto cp932 = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    struct Case { std::string path; bool dbcs; std::string folder; };
    const Case cases[] = {
        {"C:\\Setup\\KindharbourAddon.exe", false, "C:\\Setup"},
        {"C:\\KindharbourAddon.exe", false, "C:"},
        {"KindharbourAddon.exe", false, ""},
        {"\\KindharbourAddon.exe", false, ""},
        {"C:\\\x83\x5C" "A.exe", true, "C:"},
        {"C:\\\x83\x5C\\A.exe", true, "C:\\\x83\x5C"},
        {"C:\\\x83\x5C" "A.exe", false, "C:\\\x83"},
    };
    for (const Case& c : cases) {
        if (c.dbcs)
            EXPECT_EQ(FolderOfModulePath(c.path, cp932), c.folder) << c.path;
        else
            EXPECT_EQ(FolderOfModulePath(c.path, noLeadBytes), c.folder) << c.path;
    }
}

TEST(IsFullPath, OnlyPathsThatNameTheirDriveOrShare)
{
    struct Case { const char* path; bool full; };
    const Case cases[] = {
        {"C:\\Tessaly\\Data\\CAToolbar.xml", true},
        {"e:/bars/mine.xml", true},
        {"\\\\server\\share\\CAToolbar.xml", true},
        {"CAToolbar.xml", false},
        {"Bars\\CAToolbar.xml", false},
        {"C:CAToolbar.xml", false},   // the drive's current folder
        {"\\Bars\\CAToolbar.xml", false},  // the current drive
        {"\\\\\\x.xml", false},
        {"1:\\x.xml", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}
