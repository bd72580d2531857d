/*
 * Formats one log line from a time, a process id, an event name and a text. FormatLine joins the
 * parts; TimeStamp gives the time fixed widths through Digits, and OneLine marks the text's
 * control characters so that they cannot break the line. The event name is written unchanged, so
 * it must hold no line break itself.
 */
#include "LogLine.h"

namespace runlog {

namespace {

// The number's last `digits` decimal digits, with leading zeros.  (No
// printf: MinGW's own brings a whole formatting library into the program.)
std::string Digits(int number, int digits)
{
    std::string text(digits, '0');
    // Fills from the right: Digits(7, 3) gives "007". Higher digits are dropped, and a negative
    // number leaves only zeros.
    for (int i = digits - 1; i >= 0 && number > 0; --i, number /= 10)
        text[i] = static_cast<char>('0' + number % 10);
    return text;
}

}  // namespace

std::string TimeStamp(const LocalTime& time)
{
    // Division and remainder keep a minus sign, so it is taken off first: -210 becomes 210, then 3
    // and 30, written "-03:30".
    const int offset = time.utcOffsetMinutes < 0 ? -time.utcOffsetMinutes : time.utcOffsetMinutes;
    return Digits(time.year, 4) + "-" + Digits(time.month, 2) + "-" + Digits(time.day, 2) + "T" +
           Digits(time.hour, 2) + ":" + Digits(time.minute, 2) + ":" + Digits(time.second, 2) +
           "." + Digits(time.millisecond, 3) + (time.utcOffsetMinutes < 0 ? "-" : "+") +
           Digits(offset / 60, 2) + ":" + Digits(offset % 60, 2);
}

std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            line += "<CR>";
        } else if (c == '\n') {
            line += "<LF>";
        } else if (c == '\t') {
            line += "<TAB>";
        } else if (byte < 0x20 || byte == 0x7F) {
            const char hex[] = "0123456789ABCDEF";
            line += "<0x";
            line += hex[byte >> 4];
            line += hex[byte & 0xF];
            line += '>';
        } else {
            line += c;
        }
    }
    return line;
}

std::string FormatLine(const LocalTime& time, unsigned long processId, std::string_view event,
                       std::string_view text)
{
    return TimeStamp(time) + " [" + std::to_string(processId) + "] " + std::string(event) + ": " +
           OneLine(text) + "\r\n";
}

}  // namespace runlog
