/*
 * Checks two file rules as tables of plain numbers: which Win32 error codes prove that a file is
 * absent, and which attributes remain once a file is made writable. Codes 2 and 3 count as
 * absence; the others in the table leave open whether the file exists, so they must not be taken
 * for it.
 */
#include "FileRules.h"

#include <gtest/gtest.h>

// Win32 error codes, as a failed GetFileAttributesEx leaves them.
TEST(MeansNoFile, OnlyTheSystemsOwnNotFoundCodesMeanAbsence)
{
    const struct {
        unsigned long error;
        const char* name;
        bool noFile;
    } cases[] = {
        {2, "ERROR_FILE_NOT_FOUND", true},
        {3, "ERROR_PATH_NOT_FOUND", true},
        {5, "ERROR_ACCESS_DENIED: may modify the file but not list its folder", false},
        {32, "ERROR_SHARING_VIOLATION", false},
        {21, "ERROR_NOT_READY: a drive without its medium", false},
        {53, "ERROR_BAD_NETPATH: the server cannot be reached", false},
        {59, "ERROR_UNEXP_NET_ERR", false},
        {64, "ERROR_NETNAME_DELETED: a network connection dropped", false},
        {67, "ERROR_BAD_NET_NAME", false},
        {123, "ERROR_INVALID_NAME", false},
        {161, "ERROR_BAD_PATHNAME", false},
        {206, "ERROR_FILENAME_EXCED_RANGE", false},
        {1920, "ERROR_CANT_ACCESS_FILE: a link that cannot be followed", false},
        {1921, "ERROR_CANT_RESOLVE_FILENAME: a junction loop", false},
        {4390, "ERROR_NOT_A_REPARSE_POINT", false},
        {0, "NO_ERROR", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filerules::MeansNoFile(c.error), c.noFile) << c.name;
}

TEST(WritableAttributes, TakesAwayReadOnlyAndHiddenOnly)
{
    // For example, 0x2023 loses 0x0001 and 0x0002 and keeps 0x2020. Where nothing is left, as with
    // 0x0003, the result is 0x0080, the normal attribute, which Win32 accepts only on its own and
    // which is therefore not combined with kept bits.
    const struct {
        unsigned long before;
        bool readOnlyOrHidden;
        unsigned long after;
    } cases[] = {
        {0x0001, true, 0x0080},   // read-only: normal
        {0x0002, true, 0x0080},   // hidden: normal
        {0x0003, true, 0x0080},
        {0x0021, true, 0x0020},   // archive stays
        {0x0007, true, 0x0004},   // system stays
        {0x2023, true, 0x2020},   // not content-indexed and archive stay
        {0x1101, true, 0x1100},   // offline and temporary stay
        {0x0820, false, 0x0020},  // compressed: not SetFileAttributes' to set
        {0x0010, false, 0x0080},  // directory bit never handed on
        {0x0080, false, 0x0080},
        {0x0020, false, 0x0020},
        {0x0000, false, 0x0080},
    };
    for (const auto& c : cases) {
        // Both expectations below use the same input, so the trace names it for either one. It
        // prints in decimal: 0x2023 shows as 8227.
        SCOPED_TRACE(c.before);
        EXPECT_EQ(filerules::IsReadOnlyOrHidden(c.before), c.readOnlyOrHidden);
        EXPECT_EQ(filerules::WritableAttributes(c.before), c.after);
    }
}
