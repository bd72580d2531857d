/*
 * Pins down how the built-in donation address starts and ends, what counts as an absolute web
 * address, and which addresses may be opened. IsWebAddress is tested on the scheme and host, while
 * IsOpenableAddress must also limit length and characters, so an address can pass the first and
 * fail the second. The two tables run in loops that name the failing row.
 */
#include "DonationAddress.h"

#include <gtest/gtest.h>

TEST(DonationAddress, BuiltInAddressIsTheSecurePageWithItsFiveParameters)
{
    const std::string address = kBuiltInDonationAddress;
    EXPECT_EQ(address.rfind("https://", 0), 0u);
    const std::string tail =
        "/plnext/KHDonation/Initialize.action"
        "?LANGUAGE=GB&PROVIDER_GDS_ID=9Y&SITE=KHKHKHKH&DONOR_COUNTRY_CODE=US&LAYOUT_TYPE=1";
    // This has to be an ASSERT: with a shorter address the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GT(address.size(), tail.size());
    EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
    EXPECT_TRUE(IsWebAddress(address));
}

TEST(DonationAddress, OnlyAbsoluteWebAddressesGoToTheShell)
{
    struct Case { const char* address; bool web; };
    const Case cases[] = {
        {"https://example.org/give", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"hTtP://example.org", true},
        {"C:\\Windows\\notepad.exe", false},
        {"file:///c:/windows/notepad.exe", false},
        {"notepad", false},
        {"https:example.org", false},
        {"https://", false},
        {"https:///path", false},
        {" https://example.org", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(DonationAddress, OnlyPlainWebAddressesUpTo32KiBAreOpened)
{
    // 32 KiB, as administrators are told: written out, not taken from the
    // code, so that a changed limit fails here.
    const std::string web = "https://example.org/give?code=";
    // The prefix has 30 characters, so 32738 letters bring it to exactly 32768; the extra k in the
    // table makes 32769, which must be refused.
    const std::string atLimit = web + std::string(32768 - web.size(), 'k');
    struct Case { const char* name; std::string address; bool opened; };
    // The NUL row passes its length, 23, because a plain literal would end at the NUL and the row
    // would test an address without one. A byte above 0x7F such as 0xE9 must pass, unlike the
    // control characters and quotes listed here.
    const Case cases[] = {
        {"plain", "https://example.org/give?campaign=winter&lang=en", true},
        {"at the limit", atLimit, true},
        {"one over the limit", atLimit + "k", false},
        {"blank inside", "https://example.org/give now", false},
        {"blank at the end", "https://example.org/ ", false},
        {"double quote", "https://example.org/\"x", false},
        {"double quote ending the argument", "https://example.org/\" --new-window file:///c:/", false},
        {"single quote", "https://example.org/O'Brien", false},
        {"tab", "https://example.org/a\tb", false},
        {"line feed", "https://example.org/a\nb", false},
        {"carriage return", "https://example.org/a\rb", false},
        {"NUL", std::string("https://example.org/a\0b", 23), false},
        {"delete", "https://example.org/a\x7F", false},
        {"escape", "https://example.org/a\x1B[0m", false},
        {"not a web address", "file:///c:/windows/notepad.exe", false},
        {"ANSI letter", "https://example.org/r\xE9servations", true},
        {"percent-encoded blank", "https://example.org/give%20now", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableAddress(c.address), c.opened) << c.name;
}
