/*
 * Pins the exact text of a log line: first the time stamp, then the marks that replace control
 * characters, then the whole line that joins both with a process number and an event word.
 * Expected strings are spelled out in full, so a changed width, sign or separator fails. At
 * supplies one fixed time whose month to millisecond are single digits, which makes missing zero
 * padding show.
 */
#include "LogLine.h"

#include <gtest/gtest.h>

namespace {

using runlog::LocalTime;

LocalTime At(int utcOffsetMinutes)
{
    LocalTime time;
    time.year = 2026;
    time.month = 3;
    time.day = 2;
    time.hour = 8;
    time.minute = 5;
    time.second = 4;
    time.millisecond = 7;
    time.utcOffsetMinutes = utcOffsetMinutes;
    return time;
}

TEST(LogLine, TimeStampIsLocalIso8601WithTheOffset)
{
    struct Case { int offset; const char* stamp; };
    // The sign belongs to the whole offset: -210 minutes is -03:30, and -30 must give -00:30
    // although its hour part is zero.
    const Case cases[] = {
        {0, "2026-03-02T08:05:04.007+00:00"},
        {60, "2026-03-02T08:05:04.007+01:00"},
        {330, "2026-03-02T08:05:04.007+05:30"},
        {-210, "2026-03-02T08:05:04.007-03:30"},
        {-30, "2026-03-02T08:05:04.007-00:30"},
        {840, "2026-03-02T08:05:04.007+14:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runlog::TimeStamp(At(c.offset)), c.stamp) << c.offset;

    // The upper end of each field, with a year that needs padding to four digits.
    LocalTime late = At(0);
    late.year = 987;
    late.month = 12;
    late.day = 31;
    late.hour = 23;
    late.minute = 59;
    late.second = 59;
    late.millisecond = 999;
    EXPECT_EQ(runlog::TimeStamp(late), "0987-12-31T23:59:59.999+00:00");
}

TEST(LogLine, ControlCharactersAreMarkedOnTheLine)
{
    struct Case { std::string text; std::string line; };
    // The text with a NUL is given its length, because construction from the literal alone would
    // stop after "a".
    const Case cases[] = {
        {"System Information:\tCadrelle 3.10.0.0", "System Information:<TAB>Cadrelle 3.10.0.0"},
        {"error:\r\tSharing violation.\r\n\rPlease verify",
         "error:<CR><TAB>Sharing violation.<CR><LF><CR>Please verify"},
        {"added.\nIf you have", "added.<LF>If you have"},
        {std::string("a\0b", 3), "a<0x00>b"},
        {"\x1B\x7F\x1F", "<0x1B><0x7F><0x1F>"},
        // Paths keep their backslashes; UTF-8 passes untouched.
        {"C:\\new\\reports\\t.xml", "C:\\new\\reports\\t.xml"},
        {"C:\\Caf\xC3\xA9\\KindHarb.exe", "C:\\Caf\xC3\xA9\\KindHarb.exe"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runlog::OneLine(c.text), c.line) << testing::PrintToString(c.text);
}

TEST(LogLine, LineHasTimeProcessEventAndTextEndedByCrLf)
{
    // CR LF inside the text turns into marks, so the only real line end is the one that closes the
    // entry.
    EXPECT_EQ(runlog::FormatLine(At(60), 4711, "note", "Note: one\r\ntwo"),
              "2026-03-02T08:05:04.007+01:00 [4711] note: Note: one<CR><LF>two\r\n");
    // The largest 32-bit process number must print unsigned, not as -1.
    EXPECT_EQ(runlog::FormatLine(At(-300), 4294967295ul, "exit", "0 (installed)"),
              "2026-03-02T08:05:04.007-05:00 [4294967295] exit: 0 (installed)\r\n");
}

}  // namespace
