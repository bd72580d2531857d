/*
 * Checks that TextToDisk writes every line feed as CR LF, while TextFromDisk drops only a CR
 * directly before a line feed, so lone CRs survive.
 */
#include "TextMode.h"

#include <gtest/gtest.h>

TEST(TextMode, LineFeedsBecomeCrLfOnDiskAndBack)
{
    EXPECT_EQ(TextToDisk("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(TextFromDisk("a\r\nb\r\n\r\nc"), "a\nb\n\nc");
}

TEST(TextMode, LoneCarriageReturnsAndBareLineFeedsPassThroughReading)
{
    EXPECT_EQ(TextFromDisk("a\rb\nc\r"), "a\rb\nc\r");
    EXPECT_EQ(TextFromDisk("a\r\r\nb"), "a\r\nb");
    // An LF-only document comes back with CR LF throughout.
    EXPECT_EQ(TextToDisk(TextFromDisk("x\ny\n")), "x\r\ny\r\n");
}
