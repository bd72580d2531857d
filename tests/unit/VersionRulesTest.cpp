/*
 * Pins version checks that compare text byte by byte, not number by number, so the cases include
 * versions whose text order differs from their numeric order.
 */
#include "VersionRules.h"

#include <gtest/gtest.h>

TEST(CompareText, IsByteWiseWithPrefixesSmaller)
{
    EXPECT_LT(CompareText("3.5", "3.50"), 0);
    EXPECT_EQ(CompareText("3.50", "3.50"), 0);
    EXPECT_GT(CompareText("3.6", "3.50"), 0);
    EXPECT_LT(CompareText("10.0", "3.50"), 0);
    EXPECT_GT(CompareText("\xE9", "z"), 0);  // bytes compare unsigned
    EXPECT_EQ(CompareText("", ""), 0);
}

TEST(TerminalVersion, ThresholdIsTheTextThreePointFifty)
{
    struct Case { const char* version; bool supported; };
    // "10.0" fails because '1' sorts below '3', and "3.5" because it is a shorter prefix of
    // "3.50".
    const Case cases[] = {
        {"3.50", true}, {"3.50.1", true}, {"3.6", true}, {"4", true}, {"3.500", true},
        {"3.5", false}, {"3.49", false}, {"10.0", false}, {"", false}, {"3.4.9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSupportedTerminalVersion(c.version), c.supported) << c.version;
}

TEST(CadrelVersion, BelowZeroThreeMeansTheTerminalApplication)
{
    struct Case { const char* fileVersion; bool terminal; };
    const Case cases[] = {
        {"02.10.0.0", true}, {"01", true}, {"0", true}, {"", true}, {"029", true},
        {"03.00", false}, {"03", false}, {"2.1.0.0", false}, {"3.50", false}, {"10", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTerminalCadrel(c.fileVersion), c.terminal) << c.fileVersion;
}
