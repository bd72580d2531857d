/*
 * Checks how a failed shell launch is reduced to one system error code from two inputs, the last
 * error and the value left in hInstApp. A nonzero last error wins; otherwise hInstApp is
 * translated, and the values tried that have no translation (0, 20 and 33) give 1287. The first
 * test pins the translation row by row, the second sweeps a range for a result of zero.
 */
#include "PageNotOpenedReason.h"

#include <gtest/gtest.h>

#include <cstdint>

// The system errors, as winerror.h numbers them.
namespace {
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kNotEnoughMemory = 8;
constexpr unsigned long kBadFormat = 11;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kInvalidName = 123;
constexpr unsigned long kNoAssociation = 1155;
constexpr unsigned long kDdeFail = 1156;
constexpr unsigned long kDllNotFound = 1157;
constexpr unsigned long kUnidentified = 1287;
}  // namespace

TEST(PageNotOpenedReason, TheLastErrorWhereTheShellSetOneElseTheCodeInHInstApp)
{
    // Codes up to 11 come back as the same number, but 26 to 32 need translating. In hInstApp 32
    // is the missing DLL and gives 1157, while the system error 32, a sharing violation, arrives
    // there as 26.
    const struct {
        const char* name;
        unsigned long lastError;
        std::uintptr_t instApp;
        unsigned long reason;
    } cases[] = {
        {"last error set", kInvalidName, 31, kInvalidName},
        {"last error set, hInstApp empty", kAccessDenied, 0, kAccessDenied},
        {"SE_ERR_FNF", 0, 2, kFileNotFound},
        {"SE_ERR_PNF", 0, 3, kPathNotFound},
        {"SE_ERR_ACCESSDENIED", 0, 5, kAccessDenied},
        {"SE_ERR_OOM", 0, 8, kNotEnoughMemory},
        {"ERROR_BAD_FORMAT", 0, 11, kBadFormat},
        {"SE_ERR_SHARE", 0, 26, kSharingViolation},
        {"SE_ERR_ASSOCINCOMPLETE", 0, 27, kNoAssociation},
        {"SE_ERR_DDETIMEOUT", 0, 28, kDdeFail},
        {"SE_ERR_DDEFAIL", 0, 29, kDdeFail},
        {"SE_ERR_DDEBUSY", 0, 30, kDdeFail},
        {"SE_ERR_NOASSOC", 0, 31, kNoAssociation},
        {"SE_ERR_DLLNOTFOUND", 0, 32, kDllNotFound},
        {"hInstApp left empty", 0, 0, kUnidentified},
        {"hInstApp of a success", 0, 33, kUnidentified},
        {"hInstApp no SE_ERR code", 0, 20, kUnidentified},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageNotOpenedReason(c.lastError, c.instApp), c.reason) << c.name;
}

// Whatever the shell left, the reason is never ERROR_SUCCESS, whose text
// ("The operation completed successfully.") would be the failure box's.
TEST(PageNotOpenedReason, IsNeverTheCodeOfASuccess)
{
    // The sweep crosses 32, above which the shell reports success.
    for (std::uintptr_t instApp = 0; instApp <= 64; ++instApp)
        EXPECT_NE(PageNotOpenedReason(0, instApp), 0u) << instApp;
    // All bits set, the largest value the parameter can hold.
    EXPECT_NE(PageNotOpenedReason(0, ~std::uintptr_t{0}), 0u);
}
