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
    std::vector<std::wstring> entries;   // its key=value lines, in the file's order
};

// A section with no entries, or only comments, is found all the same: the
// host suite's set-up made it.  A line whose first non-blank character is
// ';' is a comment, whatever follows.
// Reads the section `name` (letter case ignored, as Windows does) out of the
// file's text, lines ending in CR LF or LF.
SectionCheck CheckSection(const std::wstring& fileText, const std::wstring& name);

// The entries of a section as the profile functions give it (each ending
// in NUL, the list in another NUL).
std::vector<std::wstring> SectionEntries(const std::wstring& section);

// The lines of two sections, each as the profile functions give it
// (entries ending in NUL), that differ: "- line" for one only in `before`,
// "+ line" for one only in `after`, in the order of each.
std::vector<std::wstring> DifferingLines(const std::wstring& before, const std::wstring& after);

}  // namespace kit
