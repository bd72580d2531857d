/*
 * Checks that a path is split just after its last separator, slash or backslash, so that folder
 * and name joined give the path again.
 */
#include "PathParts.h"

#include <gtest/gtest.h>

TEST(PathParts, FolderAndNameAtTheLastSeparatorOfEitherKind)
{
    // Without a separator the folder is empty and the whole text is the name; a path that ends in
    // one has an empty name.
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Tessaly\\Bars\\Bar.xml", L"C:\\Tessaly\\Bars\\", L"Bar.xml"},
        {L"C:/Tessaly/Bars/Bar.xml", L"C:/Tessaly/Bars/", L"Bar.xml"},
        {L"C:\\Tessaly/Bars\\Bar.xml", L"C:\\Tessaly/Bars\\", L"Bar.xml"},
        {L"C:\\Tessaly\\Missing/Bar.xml", L"C:\\Tessaly\\Missing/", L"Bar.xml"},
        {L"C:/Tessaly\\Bar.xml", L"C:/Tessaly\\", L"Bar.xml"},
        {L"\\\\server\\share/Bar.xml", L"\\\\server\\share/", L"Bar.xml"},
        {L"C:\\Bar.xml", L"C:\\", L"Bar.xml"},
        {L"C:/", L"C:/", L""},
        {L"Bar.xml", L"", L"Bar.xml"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(NameOf(c.path), c.name);
    }
}
