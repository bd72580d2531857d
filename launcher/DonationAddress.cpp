/*
 * Accepts or rejects an address by plain text tests, without parsing the URL: length and single
 * characters first, then the scheme and the character after it.
 */
#include "DonationAddress.h"

#include <cctype>

const char kBuiltInDonationAddress[] =
    "https://donate.kindharbour.org/plnext/KHDonation/Initialize.action"
    "?LANGUAGE=GB&PROVIDER_GDS_ID=9Y&SITE=KHKHKHKH&DONOR_COUNTRY_CODE=US&LAYOUT_TYPE=1";

// Only text is lowered, so prefix must already be lowercase.
static bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsWebAddress(std::string_view address)
{
    for (std::string_view scheme : {"http://", "https://"}) {
        // A host must follow the scheme.
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()
            && address[scheme.size()] != '/')
            return true;
    }
    return false;
}

bool IsOpenableAddress(std::string_view address)
{
    if (address.size() > kMaxStoredAddressLength)
        return false;
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        // Compared unsigned, so bytes from 0x80 up pass.
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'')
            return false;
    }
    return IsWebAddress(address);
}
