// A section of WIN.INI as the file holds it, and whether the kit can write
// it back exactly: the profile functions it saves and puts back with see
// no comment lines, and write one line per key=value, so a section with a
// comment, a line without '=', blanks around the '=', or a key twice (the
// first is the one Windows reads; putting back entry by entry leaves the
// last in force) would not come back as it was.  Portable: no windows.h.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct SectionCheck {
    bool found = false;                  // the file has the section
    std::vector<std::wstring> problems;  // why it cannot be written back exactly; empty: it can
};

// Reads the section `name` (letter case ignored, as Windows does) out of the
// file's text, lines ending in CR LF or LF.
SectionCheck CheckSection(const std::wstring& fileText, const std::wstring& name);

// The lines of two sections, each as the profile functions give it
// (entries ending in NUL), that differ: "- line" for one only in `before`,
// "+ line" for one only in `after`, in the order of each.
std::vector<std::wstring> DifferingLines(const std::wstring& before, const std::wstring& after);

}  // namespace kit
