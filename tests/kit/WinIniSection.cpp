/*
 * Reads one section out of an INI file's text and notes whatever would keep it from being written
 * back as it was. CheckSection walks the numbered lines, uses the headers to know whether it is
 * inside the wanted section, and collects entries and problems side by side. The other two
 * functions work on the NUL-separated form of a section, which Entries splits, and compare two
 * such sections line by line.
 */
#include "WinIniSection.h"

#include <algorithm>

namespace kit {

namespace {

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trim(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && Blank(text[first]))
        ++first;
    while (last > first && Blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Key names are compared as Windows compares them; the host suite's are
// ASCII, so ASCII folding is enough.
std::wstring Folded(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// Empty lines are kept, so that the line numbers in CheckSection's problems match the file. A line
// break at the very end adds no further line: "a\r\nb\n" gives "a" and "b".
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "[name]" with blanks around it: the section's name; otherwise nothing.
bool SectionName(const std::wstring& line, std::wstring& name)
{
    const std::wstring trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != L'[')
        return false;
    // Text after the first ']' is ignored, and without a ']' the rest of the line is the name. In
    // "[Ab] x" the bracket is at 3, so 2 characters are taken from 1: "Ab".
    const size_t close = trimmed.find(L']');
    name = Trim(trimmed.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
    return true;
}

std::vector<std::wstring> Entries(const std::wstring& section)
{
    std::vector<std::wstring> entries;
    // For "a=1\0b=2\0\0", `at` goes 0, 4, 8 and stops at the empty entry. A list without its last
    // NUL stops at the size check instead.
    for (size_t at = 0; at < section.size() && section[at] != L'\0';) {
        const std::wstring entry = section.c_str() + at;
        entries.push_back(entry);
        at += entry.size() + 1;
    }
    return entries;
}

}  // namespace

SectionCheck CheckSection(const std::wstring& fileText, const std::wstring& name)
{
    SectionCheck check;
    const std::wstring wanted = Folded(name);
    bool inside = false;
    std::vector<std::wstring> keys;
    int number = 0;
    for (const std::wstring& line : Lines(fileText)) {
        ++number;
        const std::wstring where = L"line " + std::to_wstring(number) + L" \"" + line + L"\"";
        std::wstring section;
        if (SectionName(line, section)) {
            inside = Folded(section) == wanted;
            // Tested before `found` is updated below, so the first header is no problem and each
            // later one is. The entries under a repeated header are collected too.
            if (inside && check.found)
                check.problems.push_back(where + L": the section a second time");
            check.found = check.found || inside;
            continue;
        }
        if (!inside || Trim(line).empty())
            continue;
        const size_t equals = line.find(L'=');
        // A comment whatever follows its ';', an '=' included: the profile
        // functions skip it.
        if (Trim(line).front() == L';' || equals == std::wstring::npos) {
            check.problems.push_back(where + L": a comment or a line without '='");
            continue;
        }
        const std::wstring key = Trim(line.substr(0, equals));
        // A line with blanks or a repeated key is reported but still goes into `entries`; only
        // comments and lines without '=' are left out. In "Bar =1" the trimmed key "Bar" differs
        // from "Bar ".
        if (key != line.substr(0, equals) || Trim(line.substr(equals + 1)) != line.substr(equals + 1))
            check.problems.push_back(where + L": blanks around the key or the value");
        if (std::find(keys.begin(), keys.end(), Folded(key)) != keys.end())
            check.problems.push_back(where + L": the key " + key + L" a second time (Windows reads the first)");
        keys.push_back(Folded(key));
        check.entries.push_back(line);
    }
    return check;
}

std::vector<std::wstring> SectionEntries(const std::wstring& section) { return Entries(section); }

// Compares whole entries, letter case included, so a changed value shows as two lines: "a=1"
// turned into "a=2" gives "- a=1" and "+ a=2". Entries that only changed places give nothing.
std::vector<std::wstring> DifferingLines(const std::wstring& before, const std::wstring& after)
{
    const std::vector<std::wstring> was = Entries(before);
    const std::vector<std::wstring> is = Entries(after);
    std::vector<std::wstring> lines;
    for (const std::wstring& entry : was) {
        if (std::find(is.begin(), is.end(), entry) == is.end())
            lines.push_back(L"- " + entry);
    }
    for (const std::wstring& entry : is) {
        if (std::find(was.begin(), was.end(), entry) == was.end())
            lines.push_back(L"+ " + entry);
    }
    return lines;
}

}  // namespace kit
