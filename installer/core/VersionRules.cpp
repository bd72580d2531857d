/*
 * Orders version texts by their bytes and tests each threshold on just as many leading characters
 * as its bound has, so whatever follows plays no part.
 */
#include "VersionRules.h"

int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Whether the first `count` characters of `text` (all of it when shorter)
// compare below `bound`.
static bool PrefixBelow(std::string_view text, size_t count, std::string_view bound)
{
    return CompareText(text.substr(0, count), bound) < 0;
}

bool IsTerminalCadrel(std::string_view fileVersion) { return PrefixBelow(fileVersion, 2, "03"); }

bool IsSupportedTerminalVersion(std::string_view productVersion)
{
    // "3.50.2" is cut to "3.50", equals the bound and passes; "3.5" is a shorter prefix of the
    // bound, so it counts as below.
    return !PrefixBelow(productVersion, 4, "3.50");
}
