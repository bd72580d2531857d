/*
 * Turns what a GoogleTest program left behind into a verdict and a count. ReadTestList and
 * ReadReport parse the program's case list and its XML report into names of the same Suite.Case
 * form, and Judge compares the two after looking at how the process ended. Add then folds each
 * judged program into a Tally, from which the closing line and the runner's exit code are made.
 * The parsing is a plain text scan rather than an XML parser, so CDATA and comments must be
 * stepped over before any tag is trusted. Nothing here keeps state between calls.
 */
#include "ResultCount.h"

#include <cstdio>

namespace kit {

namespace {

// The text of an attribute of the element whose attributes are `tag`
// (between the name and '>'), with XML's escapes undone; nothing when absent.
std::optional<std::string> Attribute(std::string_view tag, std::string_view name)
{
    // A value holds no '"' (GoogleTest writes it as &quot;), so the key with
    // its blank and quote is found in the value of no other attribute.
    const std::string key = " " + std::string(name) + "=\"";
    // The blank in front of the key keeps a search for name from matching the tail of
    // classname="...".
    const size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const size_t start = at + key.size();
    const size_t end = tag.find('"', start);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string value;
    for (size_t i = start; i < end; ++i) {
        if (tag[i] != '&') {
            value += tag[i];
            continue;
        }
        const size_t semicolon = tag.find(';', i);
        // An '&' with no ';' before the closing quote is no escape and stays as it is.
        if (semicolon == std::string_view::npos || semicolon > end) {
            value += tag[i];
            continue;
        }
        const std::string_view entity = tag.substr(i + 1, semicolon - i - 1);
        if (entity == "amp") value += '&';
        else if (entity == "lt") value += '<';
        else if (entity == "gt") value += '>';
        else if (entity == "quot") value += '"';
        else if (entity == "apos") value += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // GoogleTest writes control characters as &#xHH;.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            unsigned long code = 0;
            // For "&#x1B;" the digits 1 and B give 1 * 16 + 11 = 27; for "&#65;" they give 65,
            // 'A'. The first character that is no digit of the base ends the number.
            for (char c : entity.substr(hex ? 2 : 1)) {
                const int digit = c >= '0' && c <= '9'   ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0) break;
                code = code * (hex ? 16 : 10) + digit;
            }
            // A code beyond ASCII becomes a single '?', since one char cannot hold it.
            value += code < 0x80 ? char(code) : '?';
        } else {
            // An unknown entity is copied whole, '&' and ';' included.
            value += std::string(tag.substr(i, semicolon - i + 1));
        }
        // The loop's own ++i then steps past the semicolon.
        i = semicolon;
    }
    return value;
}

// Skips a CDATA section or comment starting at `at`, if there is one: a
// failure's message may hold any text, "</testcase>" included.
size_t SkipOpaque(std::string_view xml, size_t at)
{
    // An unclosed section or comment gives the end of the text, which makes the callers' scans
    // stop: FindElement finds nothing, and ReadReport calls the report incomplete. A return value
    // equal to `at` means there was nothing to skip.
    if (xml.compare(at, 9, "<![CDATA[") == 0) {
        const size_t end = xml.find("]]>", at + 9);
        return end == std::string_view::npos ? xml.size() : end + 3;
    }
    if (xml.compare(at, 4, "<!--") == 0) {
        const size_t end = xml.find("-->", at + 4);
        return end == std::string_view::npos ? xml.size() : end + 3;
    }
    return at;
}

// The position of the next element named `name` ("<name" followed by a
// blank, '/' or '>') at or after `at`, outside CDATA and comments; npos
// when there is none before `limit`.
size_t FindElement(std::string_view xml, std::string_view name, size_t at, size_t limit)
{
    while (at < limit) {
        at = xml.find('<', at);
        if (at == std::string_view::npos || at >= limit)
            return std::string_view::npos;
        const size_t skipped = SkipOpaque(xml, at);
        if (skipped != at) {
            at = skipped;
            continue;
        }
        // The character after the name must end it, or a search for "testsuite" would also match
        // "<testsuites".
        const size_t after = at + 1 + name.size();
        if (xml.compare(at + 1, name.size(), name) == 0 && after < xml.size() &&
            (xml[after] == ' ' || xml[after] == '\t' || xml[after] == '\r' ||
             xml[after] == '\n' || xml[after] == '/' || xml[after] == '>'))
            return at;
        ++at;
    }
    return std::string_view::npos;
}

std::string Number(unsigned long value, bool hex)
{
    char text[16];
    std::snprintf(text, sizeof text, hex ? "0x%08lX" : "%lu", value);
    return text;
}

// Line feeds are not trimmed, as ReadTestList has already split at them; the '\r' of a CRLF line
// end is.
std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "Name  # GetParam() = ..." and "Name.  # TypeParam = ...": the name.
std::string_view BeforeComment(std::string_view text)
{
    // Two blanks must precede the '#': "Suite/0.  # TypeParam = int" gives "Suite/0.", while a '#'
    // elsewhere in the text stays.
    const size_t hash = text.find("  #");
    return TrimEnd(hash == std::string_view::npos ? text : text.substr(0, hash));
}

}  // namespace

// Remembers the last suite line and puts it before each indented line below it: "Math." followed
// by "  Add" gives "Math.Add".
std::vector<std::string> ReadTestList(std::string_view text)
{
    std::vector<std::string> names;
    std::string suite;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (TrimEnd(line).empty())
            continue;
        if (line.size() > 2 && line[0] == ' ' && line[1] == ' ') {
            if (!suite.empty())
                names.push_back(suite + std::string(BeforeComment(line.substr(2))));
        } else {
            // A suite's line ends in its dot; any other line is not ours.
            const std::string_view name = BeforeComment(line);
            // Clearing the suite on a foreign line, such as a program's own greeting, makes
            // indented lines after it be ignored instead of joined to the suite before.
            suite = !name.empty() && name.back() == '.' && name.find(' ') == std::string_view::npos
                        ? std::string(name)
                        : std::string();
        }
    }
    return names;
}

std::optional<std::vector<CaseResult>> ReadReport(std::string_view xml)
{
    const size_t suites = FindElement(xml, "testsuites", 0, xml.size());
    // The root's end tag comes last in a report, so its presence shows that writing finished.
    // Searching from the back passes over the same text quoted in a failure's message.
    const size_t end = xml.rfind("</testsuites>");
    if (suites == std::string_view::npos || end == std::string_view::npos || end < suites)
        return std::nullopt;

    std::vector<CaseResult> cases;
    size_t at = suites;
    for (;;) {
        at = FindElement(xml, "testcase", at, end);
        if (at == std::string_view::npos)
            break;
        const size_t close = xml.find('>', at);
        if (close == std::string_view::npos || close > end)
            return std::nullopt;
        const std::string_view tag = xml.substr(at, close - at);
        // A case written as "<testcase ... />" has no body, hence no failure to look for.
        const bool empty = xml[close - 1] == '/';
        size_t bodyEnd = close;
        bool failure = false;
        if (!empty) {
            // Up to this case's end tag, CDATA skipped.
            size_t scan = close + 1;
            for (;;) {
                scan = xml.find('<', scan);
                if (scan == std::string_view::npos || scan >= end)
                    return std::nullopt;
                const size_t skipped = SkipOpaque(xml, scan);
                if (skipped != scan) {
                    scan = skipped;
                    continue;
                }
                if (xml.compare(scan, 11, "</testcase>") == 0)
                    break;
                // With a limit of scan + 1 FindElement tests just the element at `scan` and does
                // not search on.
                if (FindElement(xml, "failure", scan, scan + 1) == scan)
                    failure = true;
                ++scan;
            }
            bodyEnd = scan + 11;
        }
        CaseResult result;
        // Must give the same spelling as ReadTestList, because Judge matches the two by equality.
        result.name = Attribute(tag, "classname").value_or("") + "." + Attribute(tag, "name").value_or("");
        if (failure)
            result.outcome = Outcome::failed;
        else if (Attribute(tag, "result") == "skipped" || Attribute(tag, "status") == "notrun")
            result.outcome = Outcome::skipped;
        else
            result.outcome = Outcome::passed;
        cases.push_back(std::move(result));
        at = bodyEnd;
    }
    return cases;
}

// The first cause that fits becomes the problem, so a program that timed out is not also blamed
// for its missing report. Cases from a complete report are kept even when there is a problem, and
// both are counted.
ProgramResult Judge(const ProgramRun& run)
{
    ProgramResult result;
    if (!run.startError.empty()) {
        result.problem = "could not be started: " + run.startError;
        return result;
    }
    std::optional<std::vector<CaseResult>> cases;
    if (run.report)
        cases = ReadReport(*run.report);
    if (cases)
        result.cases = std::move(*cases);

    bool anyFailed = false;
    for (const CaseResult& c : result.cases)
        anyFailed = anyFailed || c.outcome == Outcome::failed;
    // Windows gives a program ended by an exception the exception's code
    // (0xC0000005 and the like) as its exit code.
    const bool crashed = run.exitCode >= 0xC0000000UL;
    const std::string exitCode = Number(run.exitCode, crashed);

    if (run.timedOut)
        result.problem = "did not end within " + std::to_string(kTimeLimitMinutes) +
                         " minutes and was stopped";
    else if (crashed)
        result.problem = "crashed (exit code " + exitCode + ")";
    else if (!run.report)
        result.problem = "wrote no results (exit code " + exitCode + ")";
    else if (!cases)
        result.problem = "wrote incomplete results (exit code " + exitCode + ")";
    else if (run.exitCode != 0 && !anyFailed)
        result.problem = "ended with exit code " + exitCode + " without a failed case";
    // The list is compared only after an otherwise good run; a crash already explains missing
    // cases.
    if (!result.problem.empty())
        return result;
    if (!run.listed) {
        result.problem = "could not list its cases (--gtest_list_tests)";
    } else if (run.listed->empty()) {
        result.problem = "lists no case";
    } else {
        // Counts listed names found in the report, whatever their outcome, so a disabled case
        // reported as "notrun" counts as ran. With A.1, A.2 and A.3 listed and A.2 absent from the
        // report, the problem reads "ran 2 of the 3 cases it lists (A.2 did not run)".
        size_t ran = 0;
        std::string firstMissing;
        for (const std::string& name : *run.listed) {
            bool found = false;
            for (const CaseResult& c : result.cases)
                found = found || c.name == name;
            if (found)
                ++ran;
            else if (firstMissing.empty())
                firstMissing = name;
        }
        if (ran < run.listed->size())
            result.problem = "ran " + std::to_string(ran) + " of the " + std::to_string(run.listed->size()) +
                             " cases it lists (" + firstMissing + " did not run)";
    }
    return result;
}

// Adds to what the tally already holds, so one tally can gather several programs. A program with 3
// passed cases and a problem adds 3 passed and 1 failed.
void Add(Tally& tally, const ProgramResult& result)
{
    for (const CaseResult& c : result.cases) {
        switch (c.outcome) {
        case Outcome::passed: ++tally.passed; break;
        case Outcome::failed: ++tally.failed; break;
        case Outcome::skipped: ++tally.skipped; break;
        }
    }
    if (!result.problem.empty())
        ++tally.failed;
}

std::string ClosingLine(const Tally& tally)
{
    return std::to_string(tally.passed) + " passed, " + std::to_string(tally.failed) + " failed, " +
           std::to_string(tally.skipped) + " skipped";
}

std::string ProgramLine(const std::string& program, const ProgramResult& result)
{
    // A fresh tally filled by Add keeps a program's line in step with the way the total is
    // counted.
    Tally tally;
    Add(tally, result);
    return program + ": " + ClosingLine(tally);
}

// Requiring a passed case keeps a run that tested nothing, or skipped everything, from counting as
// success.
int ExitCode(const Tally& tally) { return tally.failed == 0 && tally.passed > 0 ? 0 : 1; }

}  // namespace kit
