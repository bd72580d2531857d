// What the kit's test programs did: their cases read from the GoogleTest
// XML reports (--gtest_output=xml:FILE), and how each program's run ended,
// added up into the closing line "N passed, M failed, K skipped".
// Portable: no windows.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// How long one test program may run before it is stopped.
inline constexpr int kTimeLimitMinutes = 20;

enum class Outcome { passed, failed, skipped };

struct CaseResult {
    std::string name;  // Suite.Case, as GoogleTest names it
    Outcome outcome;
};

// The test cases of a report, in its order: a case with a <failure> failed,
// one GoogleTest skipped (result="skipped") or did not run (a disabled
// case, status="notrun") is skipped, every other one passed.  Nothing when
// the text is no complete report (a program stopped while writing it).
std::optional<std::vector<CaseResult>> ReadReport(std::string_view xml);

// How a test program's run ended, as the runner saw it.
struct ProgramRun {
    std::string program;                // e2e_launcher
    std::string startError;             // why it could not be started; empty: it was
    bool timedOut = false;              // stopped after kTimeLimitMinutes
    unsigned long exitCode = 0;
    std::optional<std::string> report;  // its XML report's text, when it wrote one
    // The cases it lists (--gtest_list_tests, ReadTestList), each one it
    // must run; nothing when listing them failed.
    std::optional<std::vector<std::string>> listed;
};

struct ProgramResult {
    std::vector<CaseResult> cases;  // from its report
    // What went wrong with the program itself, beyond its cases (it could
    // not start, crashed, timed out, wrote no report, or ended with an error
    // without a failed case): counted as one failed case more.  Empty: none.
    std::string problem;
};

// The cases of GoogleTest's --gtest_list_tests output, as Suite.Case in
// the names the XML report gives them.
std::vector<std::string> ReadTestList(std::string_view text);

// A program that could not list its cases, lists none, or ran fewer than it
// lists (a filter, sharding or a repeat count that reached it, or an end
// half-way) has a problem naming how many it ran.
ProgramResult Judge(const ProgramRun& run);

struct Tally {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
};

void Add(Tally& tally, const ProgramResult& result);

// "N passed, M failed, K skipped"
std::string ClosingLine(const Tally& tally);

// "e2e_launcher: N passed, M failed, K skipped", a program's own count for
// the summary (its problem counted as one failed case more).
std::string ProgramLine(const std::string& program, const ProgramResult& result);

// 0 when nothing failed and at least one case passed, 1 otherwise.
int ExitCode(const Tally& tally);

}  // namespace kit
