/*
 * Tests how the results of test programs become counts, output lines and an exit code. ReadReport
 * turns a program's XML report into cases and ReadTestList does the same for its list of names;
 * Judge weighs both against the way the program ended, and Add sums its verdicts into a Tally.
 * ClosingLine and ExitCode then read that Tally. The reports and lists below are shared by the
 * tests and belong together in pairs, so a change to one report needs the same change in its list
 * and in the expected counts.
 */
#include "ResultCount.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using kit::CaseResult;
using kit::Outcome;
using kit::ProgramRun;

// A report as GoogleTest 1.12 writes it (--gtest_output=xml), trimmed of
// the attributes the kit does not read.
const std::string kReport =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites tests=\"7\" failures=\"3\" disabled=\"1\" errors=\"0\" name=\"AllTests\">\n"
    "  <testsuite name=\"Suite\" tests=\"5\" failures=\"2\" disabled=\"1\" skipped=\"1\">\n"
    "    <testcase name=\"Passes\" file=\"t.cpp\" line=\"2\" status=\"run\" result=\"completed\" "
    "classname=\"Suite\" />\n"
    "    <testcase name=\"Fails\" status=\"run\" result=\"completed\" classname=\"Suite\">\n"
    "      <failure message=\"t.cpp:3&#x0A;a &lt;/testcase&gt; &lt;failure&gt; in text ]]&gt; end\" "
    "type=\"\"><![CDATA[t.cpp:3\n"
    "a </testcase> <failure> in text ]]>]]&gt;<![CDATA[ end]]></failure>\n"
    "    </testcase>\n"
    "    <testcase name=\"Skips\" status=\"run\" result=\"skipped\" classname=\"Suite\">\n"
    "      <skipped message=\"t.cpp:4&#x0A;needs the Linux side\"><![CDATA[t.cpp:4\n"
    "needs the Linux side </testcase>]]></skipped>\n"
    "    </testcase>\n"
    "    <testcase name=\"DISABLED_Off\" status=\"notrun\" result=\"suppressed\" classname=\"Suite\" />\n"
    "    <testcase name=\"FailsThenSkips\" status=\"run\" result=\"completed\" classname=\"Suite\">\n"
    "      <failure message=\"x\" type=\"\"><![CDATA[x]]></failure>\n"
    "      <skipped message=\"t.cpp:6&#x0A;\"><![CDATA[t.cpp:6\n]]></skipped>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "  <testsuite name=\"Rows/P\" tests=\"2\" failures=\"1\">\n"
    "    <testcase name=\"Row/0\" value_param=\"1\" status=\"run\" result=\"completed\" "
    "classname=\"Rows/P\" />\n"
    "    <testcase name=\"Row/&lt;1&gt;\" value_param=\"&quot;2&quot;\" status=\"run\" "
    "result=\"completed\" classname=\"Rows/P\">\n"
    "      <failure message=\"Expected: (GetParam()) != (2)\" type=\"\"><![CDATA[t.cpp:8]]></failure>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

// What kReport must be read as, in the report's order: 2 passed, 3 failed, 2 skipped. A failure
// outweighs a skip in the same case, and a disabled case counts as skipped. Names come out
// unescaped, so Row/&lt;1&gt; becomes Row/<1>. The tags quoted inside messages and CDATA must not
// be counted: taken literally, the </testcase> within the text of Fails would end that case too
// early.
const std::vector<CaseResult> kReportCases = {
    {"Suite.Passes", Outcome::passed},         {"Suite.Fails", Outcome::failed},
    {"Suite.Skips", Outcome::skipped},         {"Suite.DISABLED_Off", Outcome::skipped},
    {"Suite.FailsThenSkips", Outcome::failed}, {"Rows/P.Row/0", Outcome::passed},
    {"Rows/P.Row/<1>", Outcome::failed},
};

// What a failure in SetUpTestSuite leaves: the case reads as skipped, the
// program ends with 1.
const std::string kSuiteSetUpFailed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites tests=\"1\" failures=\"0\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n"
    "  <testsuite name=\"S\" tests=\"1\" failures=\"0\" skipped=\"1\">\n"
    "    <testcase name=\"A\" status=\"run\" result=\"skipped\" classname=\"S\">\n"
    "      <skipped message=\"u.cpp:3&#x0A;\"><![CDATA[u.cpp:3\n]]></skipped>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

// Two passing cases and no failure, so that any failed case counted for this report comes from the
// way its program ended or from its list.
const std::string kPassedOnly =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites tests=\"2\" failures=\"0\" name=\"AllTests\">\n"
    "  <testsuite name=\"T\" tests=\"2\">\n"
    "    <testcase name=\"One\" status=\"run\" result=\"completed\" classname=\"T\" />\n"
    "    <testcase name=\"Two\" status=\"run\" result=\"completed\" classname=\"T\" />\n"
    "  </testsuite>\n"
    "</testsuites>\n";

// The names --gtest_list_tests gives for the reports above.
const std::vector<std::string> kReportList = {"Suite.Passes",         "Suite.Fails",  "Suite.Skips",
                                              "Suite.DISABLED_Off",   "Suite.FailsThenSkips",
                                              "Rows/P.Row/0",         "Rows/P.Row/<1>"};
// Matches kPassedOnly name for name; with this list no case is missing.
const std::vector<std::string> kPassedList = {"T.One", "T.Two"};
// S.A appears in its report as skipped, which still counts as having run, so the exit code is what
// gives the failure away.
const std::vector<std::string> kSetUpList = {"S.A"};

// Each case as "Suite.Case: outcome", for comparisons that show the lines.
std::vector<std::string> Lines(const std::vector<CaseResult>& cases)
{
    // Indexed by the value of Outcome, so the order must follow the enumerators. A further outcome
    // needs a name here, or the index runs past the array.
    static const char* const kNames[] = {"passed", "failed", "skipped"};
    std::vector<std::string> lines;
    for (const CaseResult& c : cases)
        lines.push_back(c.name + ": " + kNames[static_cast<int>(c.outcome)]);
    return lines;
}

TEST(KitReport, EachCasePassedFailedOrSkipped)
{
    const std::optional<std::vector<CaseResult>> cases = kit::ReadReport(kReport);
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(cases);
    EXPECT_EQ(Lines(*cases), Lines(kReportCases));
}

TEST(KitReport, AnIncompleteOrForeignTextIsNoReport)
{
    // Being cut off just before the closing tag is already enough to reject a report, even though
    // its cases are complete by then. The fourth text is well-formed XML, but its outer element is
    // testsuite instead of testsuites.
    const std::string cases[] = {
        "",
        kReport.substr(0, kReport.size() / 2),
        kReport.substr(0, kReport.rfind("</testsuites>")),
        "<?xml version=\"1.0\"?>\n<testsuite name=\"S\"></testsuite>\n",
        "[==========] 2 tests from 1 test suite ran.\n",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(kit::ReadReport(text), std::nullopt) << text;
    // A program that ran no case writes an empty report: that is one.
    const std::optional<std::vector<CaseResult>> none = kit::ReadReport(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"0\" name=\"AllTests\">\n</testsuites>\n");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

struct Ending {
    const char* what;
    // Filled in the rows below in this order: program name, start error, whether it timed out,
    // exit code, report and listed names. A missing report or list is nullopt, which is different
    // from an empty one.
    ProgramRun run;
    // Empty when the program ended as its report says; otherwise the text that comes with one
    // additional failed case.
    std::string problem;
    int passed, failed, skipped;
};

TEST(KitReport, AProgramThatEndedBadlyCountsAsOneFailedCaseMore)
{
    // The problem adds one failure to what the report shows: kReport has 3 failed cases, so a
    // crash at exit makes 4, while a plain exit code 1 leaves 3 because the failed cases explain
    // it. One cause is named even if several apply: a crash or a timeout is reported rather than
    // the missing report that goes with it. Half a report contributes no cases at all. For missing
    // cases the message names the first one in list order, T.Zero, although T.Three did not run
    // either.
    const Ending cases[] = {
        {"all passed", {"e2e_a", "", false, 0, kPassedOnly, kPassedList}, "", 2, 0, 0},
        {"failed cases, exit 1", {"e2e_a", "", false, 1, kReport, kReportList}, "", 2, 3, 2},
        {"failed cases, crashed at exit", {"e2e_a", "", false, 0xC0000005, kReport, kReportList},
         "crashed (exit code 0xC0000005)", 2, 4, 2},
        {"crashed before its report", {"e2e_a", "", false, 0xC0000409, std::nullopt, kPassedList},
         "crashed (exit code 0xC0000409)", 0, 1, 0},
        {"stopped by Ctrl+C", {"e2e_a", "", false, 0xC000013A, std::nullopt, kPassedList},
         "crashed (exit code 0xC000013A)", 0, 1, 0},
        {"timed out", {"e2e_a", "", true, 1, std::nullopt, kPassedList},
         "did not end within 20 minutes and was stopped", 0, 1, 0},
        {"no report", {"e2e_a", "", false, 0, std::nullopt, kPassedList}, "wrote no results (exit code 0)", 0, 1, 0},
        {"half a report", {"e2e_a", "", false, 1, kPassedOnly.substr(0, 100), kPassedList},
         "wrote incomplete results (exit code 1)", 0, 1, 0},
        {"a suite's set-up failed", {"e2e_a", "", false, 1, kSuiteSetUpFailed, kSetUpList},
         "ended with exit code 1 without a failed case", 0, 1, 1},
        {"aborted after its report", {"e2e_a", "", false, 3, kPassedOnly, kPassedList},
         "ended with exit code 3 without a failed case", 2, 1, 0},
        {"not started", {"e2e_a", "the file is not a valid Win32 program (error 193)", false, 0, std::nullopt, kPassedList},
         "could not be started: the file is not a valid Win32 program (error 193)", 0, 1, 0},
        // Fewer cases than it lists: GTEST_FILTER, sharding or an early end
        // that the exit code does not show.
        {"a filter reached it", {"e2e_a", "", false, 0, kPassedOnly, {{"T.One", "T.Zero", "T.Two", "T.Three"}}},
         "ran 2 of the 4 cases it lists (T.Zero did not run)", 2, 1, 0},
        {"one case of another program's name", {"e2e_a", "", false, 0, kPassedOnly, {{"T.One", "U.Two"}}},
         "ran 1 of the 2 cases it lists (U.Two did not run)", 2, 1, 0},
        {"its list could not be read", {"e2e_a", "", false, 0, kPassedOnly, std::nullopt},
         "could not list its cases (--gtest_list_tests)", 2, 1, 0},
        {"it lists no case",
         {"e2e_a", "", false, 0,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"0\" name=\"AllTests\">\n</testsuites>\n",
          std::vector<std::string>{}},
         "lists no case", 0, 1, 0},
    };
    for (const Ending& c : cases) {
        const kit::ProgramResult result = kit::Judge(c.run);
        EXPECT_EQ(result.problem, c.problem) << c.what;
        // A fresh tally for each row keeps the counts of one ending out of the next.
        kit::Tally tally;
        kit::Add(tally, result);
        EXPECT_EQ(tally.passed, c.passed) << c.what;
        EXPECT_EQ(tally.failed, c.failed) << c.what;
        EXPECT_EQ(tally.skipped, c.skipped) << c.what;
    }
}

TEST(KitReport, TheCasesAProgramListsAsItsReportNamesThem)
{
    // --gtest_list_tests of GoogleTest 1.12: plain, value-parameterised and
    // typed suites, with its comments, CR LF as a Windows console gives it.
    const std::string list =
        "Running main() from gtest_main.cc\r\n"
        "Suite.\r\n"
        "  Passes\r\n"
        "  DISABLED_Off\r\n"
        "Rows/P.\r\n"
        "  Row/0  # GetParam() = 1\r\n"
        "  Row/1  # GetParam() = \"2\"\r\n"
        "Typed/0.  # TypeParam = int\r\n"
        "  Works\r\n"
        "\r\n";
    // A suite's line already ends in a dot, so a full name is that line followed by the indented
    // one, without the comment: Rows/P. and Row/0 give Rows/P.Row/0. This is the form that names
    // take from a report, which lets Judge compare the two. The opening line of main and the blank
    // line yield no name.
    EXPECT_EQ(kit::ReadTestList(list), (std::vector<std::string>{"Suite.Passes", "Suite.DISABLED_Off",
                                                                "Rows/P.Row/0", "Rows/P.Row/1",
                                                                "Typed/0.Works"}));
    // Line ends without CR must work as well, and an opening line alone means an empty list.
    EXPECT_EQ(kit::ReadTestList("Running main() from gtest_main.cc\n"), std::vector<std::string>{});
}

TEST(KitReport, EachProgramsOwnCount)
{
    // Exit code 1 together with failed cases adds nothing: the 3 failures are those of the report.
    EXPECT_EQ(kit::ProgramLine("e2e_a", kit::Judge({"e2e_a", "", false, 1, kReport, kReportList})),
              "e2e_a: 2 passed, 3 failed, 2 skipped");
    // T.X is listed but missing from the report. That makes the one failure, and the two cases
    // that did pass still count.
    EXPECT_EQ(kit::ProgramLine("e2e_b", kit::Judge({"e2e_b", "", false, 0, kPassedOnly, {{"T.One", "T.X", "T.Two"}}})),
              "e2e_b: 2 passed, 1 failed, 0 skipped");
}

struct Closing {
    kit::Tally tally;
    std::string line;
    int exitCode;
};

TEST(KitReport, ClosingLineAndExitCode)
{
    // Exit code 0 needs at least one passed case and no failed one; skipped cases do not change
    // it. A run that skipped everything therefore ends with 1, as does a run without cases.
    const Closing cases[] = {
        {{412, 0, 37}, "412 passed, 0 failed, 37 skipped", 0},
        {{1, 0, 0}, "1 passed, 0 failed, 0 skipped", 0},
        {{411, 1, 37}, "411 passed, 1 failed, 37 skipped", 1},
        // Nothing passed: nothing was shown to work.
        {{0, 0, 12}, "0 passed, 0 failed, 12 skipped", 1},
        {{0, 0, 0}, "0 passed, 0 failed, 0 skipped", 1},
    };
    for (const Closing& c : cases) {
        EXPECT_EQ(kit::ClosingLine(c.tally), c.line);
        EXPECT_EQ(kit::ExitCode(c.tally), c.exitCode) << c.line;
    }
}

TEST(KitReport, TalliesAddUpOverPrograms)
{
    // The three programs bring 2, 3 and 2, then 2, 0 and 0, then 0, 1 and 0 passed, failed and
    // skipped cases. The last has no report, so its timeout is the single failure it adds, which
    // makes 4, 4 and 2.
    kit::Tally tally;
    kit::Add(tally, kit::Judge({"e2e_a", "", false, 1, kReport, kReportList}));
    kit::Add(tally, kit::Judge({"e2e_b", "", false, 0, kPassedOnly, kPassedList}));
    kit::Add(tally, kit::Judge({"e2e_c", "", true, 1, std::nullopt, kPassedList}));
    EXPECT_EQ(kit::ClosingLine(tally), "4 passed, 4 failed, 2 skipped");
}

}  // namespace
