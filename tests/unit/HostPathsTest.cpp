/*
 * Compares the results of four path helpers with exact strings. Two of them build file paths from
 * a folder and a name or setting, and expect the folder to bring its own closing backslash; the
 * other two classify a path by how it starts.
 */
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
    // A single blank is still a value and must come back untrimmed; the default document is for an
    // empty value.
    EXPECT_EQ(ToolbarFilePath(" ", "C:\\SW\\"), " ");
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

TEST(DriveOf, TheLetterAndItsColonOnly)
{
    // A drive can be found where IsFullPath says no: C:CAToolbar.xml is not a full path, yet its
    // drive is C:. The letter keeps its case, as d: shows.
    struct Case { const char* path; const char* drive; };
    const Case cases[] = {
        {"Q:\\SW\\", "Q:"},
        {"d:/data/", "d:"},
        {"C:CAToolbar.xml", "C:"},
        {"\\\\server\\share\\SW\\", ""},
        {"SW\\", ""},
        {"1:\\SW\\", ""},
        {"\x83:\\", ""},  // a lead byte of a double-byte code page is no letter
        {"Q", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveOf(c.path), c.drive) << c.path;
}
