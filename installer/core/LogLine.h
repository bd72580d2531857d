// The lines of the command line's log and console output: one line per
// event, so that a log shared by many runs stays readable line by line.
//
//   2026-03-02T08:15:04.120+01:00 [4711] note: Note: Please make sure ...
//
// The local time with milliseconds and its offset from UTC (ISO 8601), the
// process id, the event and its text, ended by CR LF.  The texts are those
// the dialog shows, which break lines with CR and LF and indent with tabs:
// on the line they read <CR>, <LF> and <TAB>, any other control character
// <0xHH>.  Windows paths cannot hold '<' or '>', so the marks never mix
// with a path.  Portable: no windows.h.
#pragma once

#include <string>
#include <string_view>

namespace runlog {

struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;  // local time minus UTC: +60 in Paris in winter
};

// "2026-03-02T08:15:04.120+01:00".
std::string TimeStamp(const LocalTime& time);

// The text with its control characters marked, on one line.
std::string OneLine(std::string_view text);

// A whole line, CR LF included.  `text` is UTF-8.
std::string FormatLine(const LocalTime& time, unsigned long processId, std::string_view event,
                       std::string_view text);

}  // namespace runlog
