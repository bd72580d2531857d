#include "DonationAddress.h"

#include <gtest/gtest.h>

TEST(DonationAddress, BuiltInAddressIsTheSecurePageWithItsFiveParameters)
{
    const std::string address = kBuiltInDonationAddress;
    EXPECT_EQ(address.rfind("https://", 0), 0u);
    const std::string tail =
        "/plnext/KHDonation/Initialize.action"
        "?LANGUAGE=GB&PROVIDER_GDS_ID=9Y&SITE=KHKHKHKH&DONOR_COUNTRY_CODE=US&LAYOUT_TYPE=1";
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
