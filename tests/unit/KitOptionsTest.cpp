/*
 * Tests how the kit's command line is turned into an Options value. The first argument is the kit
 * folder and the rest are options; an invalid line is reported through the error text, which stays
 * empty when the line is valid. Valid lines are compared field by field, invalid ones by their
 * exact message, and the usage text is searched for the options and exit codes it has to name.
 */
#include "KitOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Options;
using kit::ParseOptions;

struct Valid {
    std::vector<std::string> arguments;
    std::string kitFolder;
    bool changeThisMachine;
    bool evenIfHostConfigured;
    // The name without .exe, whatever the letter case of that ending: e2e_launcher.EXE gives
    // e2e_launcher.
    std::string only;
    bool usage;
};

TEST(KitOptions, TheWrappersFolderThenOptionsInAnyLetterCaseWithSlashOrDash)
{
    // The folder must come back exactly as given, with its closing dot, blanks and ampersand. The
    // arguments do not include the program's own name.
    const Valid cases[] = {
        {{"C:\\kit\\."}, "C:\\kit\\.", false, false, "", false},
        {{"C:\\My Kit & Co\\.", "/change-this-machine"}, "C:\\My Kit & Co\\.", true, false, "", false},
        {{"C:\\kit", "-Change-This-Machine", "/EVEN-IF-HOST-CONFIGURED"}, "C:\\kit", true, true, "", false},
        {{"C:\\kit", "/even-if-host-configured"}, "C:\\kit", false, true, "", false},
        {{"C:\\kit", "/only=e2e_launcher"}, "C:\\kit", false, false, "e2e_launcher", false},
        {{"C:\\kit", "/ONLY=e2e_launcher.EXE", "/change-this-machine"}, "C:\\kit", true, false,
         "e2e_launcher", false},
        {{"C:\\kit", "/?"}, "C:\\kit", false, false, "", true},
        // The runner started by hand: the usage needs no folder.
        {{"/?"}, "", false, false, "", true},
        {{"-?"}, "", false, false, "", true},
    };
    for (const Valid& c : cases) {
        const Options options = ParseOptions(c.arguments);
        // The arguments serve as the row's name, since the table has no separate one.
        const std::string where = testing::PrintToString(c.arguments);
        EXPECT_EQ(options.error, "") << where;
        EXPECT_EQ(options.kitFolder, c.kitFolder) << where;
        EXPECT_EQ(options.changeThisMachine, c.changeThisMachine) << where;
        EXPECT_EQ(options.evenIfHostConfigured, c.evenIfHostConfigured) << where;
        EXPECT_EQ(options.only, c.only) << where;
        EXPECT_EQ(options.usage, c.usage) << where;
    }
}

struct Invalid {
    std::vector<std::string> arguments;
    std::string error;
};

TEST(KitOptions, UnknownRepeatedAndIncompleteOptionsAreInvalid)
{
    // An option in first place is not taken for the folder, so /change-this-machine alone is
    // reported as a missing folder. A repeated option is named with a slash and without its value,
    // in the letter case of the second use: -ONLY=b becomes /ONLY. /only=.exe counts as unnamed
    // because nothing is left once the ending is removed. The conflict with /put-back must be
    // found in either order.
    const Invalid cases[] = {
        {{}, "No kit folder given: start the tests with run-tests.cmd"},
        {{"/change-this-machine"}, "No kit folder given: start the tests with run-tests.cmd"},
        {{"C:\\kit", "/change-this-machin"}, "Unknown option: /change-this-machin"},
        {{"C:\\kit", "/change-this-machine=yes"}, "Unknown option: /change-this-machine=yes"},
        {{"C:\\kit", "--change-this-machine"}, "Unknown option: --change-this-machine"},
        {{"C:\\kit", "change-this-machine"}, "Unknown option: change-this-machine"},
        {{"C:\\kit", "/"}, "Unknown option: /"},
        {{"C:\\kit", ""}, "Unknown option: "},
        {{"C:\\kit", "/h"}, "Unknown option: /h"},
        {{"C:\\kit", "/?=x"}, "Unknown option: /?=x"},
        {{"C:\\kit", "/only"}, "No test program named: /only (write /only=NAME)"},
        {{"C:\\kit", "/only="}, "No test program named: /only= (write /only=NAME)"},
        {{"C:\\kit", "/only=.exe"}, "No test program named: /only=.exe (write /only=NAME)"},
        {{"C:\\kit", "/only=a", "-ONLY=b"}, "Option given twice: /ONLY"},
        {{"C:\\kit", "/change-this-machine", "/Change-This-Machine"},
         "Option given twice: /Change-This-Machine"},
        {{"C:\\kit", "/put-back", "/change-this-machine"},
         "/put-back takes no other option: it only puts back what an interrupted run saved"},
        {{"C:\\kit", "/only=e2e_launcher", "/PUT-BACK"},
         "/put-back takes no other option: it only puts back what an interrupted run saved"},
        {{"C:\\kit", "/put-back=yes"}, "Unknown option: /put-back=yes"},
    };
    for (const Invalid& c : cases) {
        const Options options = ParseOptions(c.arguments);
        EXPECT_EQ(options.error, c.error) << testing::PrintToString(c.arguments);
    }
}

TEST(KitOptions, PutBackAlone)
{
    // The vector type is spelled out for each row because a loop over a braced list cannot deduce
    // it from nested braces.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"C:\\kit", "/put-back"}, std::vector<std::string>{"C:\\kit", "-Put-Back"}}) {
        const Options options = ParseOptions(arguments);
        EXPECT_EQ(options.error, "") << testing::PrintToString(arguments);
        EXPECT_TRUE(options.putBack) << testing::PrintToString(arguments);
        // Putting back must not carry consent to change the machine with it.
        EXPECT_FALSE(options.changeThisMachine);
    }
    EXPECT_FALSE(ParseOptions({"C:\\kit", "/change-this-machine"}).putBack);
}

TEST(KitOptions, UsageNamesEveryOptionAndExitCode)
{
    const std::string usage = kit::kUsage;
    // The two blanks in front and the one behind make these texts match the usage's description
    // lines: in the synopsis the same options stand in brackets. The last text spans line breaks,
    // so rewrapping the usage fails here too.
    for (const char* text : {"run-tests.cmd [/change-this-machine] [/even-if-host-configured] [/only=NAME]\r\n",
                             "run-tests.cmd /put-back\r\n", "  /change-this-machine ",
                             "  /even-if-host-configured ", "  /only=NAME ", "  /put-back ", "  /? ",
                             "Exit code: 0 all passed,\r\n1 something failed, 2 refused or invalid command line, "
                             "3 interrupted, 4 not\r\neverything could be put back.\r\n"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
}

}  // namespace
