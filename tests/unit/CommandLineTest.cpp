/*
 * Feeds argument lists to ParseCommandLine and compares the command, log file and error text it
 * returns. The first test covers lines that are accepted, the second each kind of rejected line
 * with its exact message, and the third the /allusers flag. The parser gets the arguments as the C
 * runtime has split them, without the program's name.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cmdline::Command;
using cmdline::ParseCommandLine;

struct Valid {
    std::vector<std::string> arguments;
    Command command;
    std::string logFile;
};

TEST(CommandLine, OptionsInAnyLetterCaseWithSlashOrDash)
{
    // No argument at all means the dialog. Letter case is ignored in option names only: the log
    // file's name comes back as it was typed.
    const Valid cases[] = {
        {{}, Command::dialog, ""},
        {{"/install"}, Command::install, ""},
        {{"/remove"}, Command::remove, ""},
        {{"/status"}, Command::status, ""},
        {{"/?"}, Command::usage, ""},
        {{"-?"}, Command::usage, ""},
        {{"/INSTALL"}, Command::install, ""},
        {{"-Remove"}, Command::remove, ""},
        {{"-sTaTuS"}, Command::status, ""},
        {{"/install", "/log=C:\\Logs\\kh.log"}, Command::install, "C:\\Logs\\kh.log"},
        {{"/LOG=kh.log", "-status"}, Command::status, "kh.log"},
        // The C runtime has taken the quotes away; blanks stay.
        {{"/log=C:\\My Logs\\kh.log", "/remove"}, Command::remove, "C:\\My Logs\\kh.log"},
        // Only the first '=' ends the name.
        {{"-Log=\\\\server\\logs$\\a=b.log", "/install"}, Command::install,
         "\\\\server\\logs$\\a=b.log"},
    };
    for (const Valid& c : cases) {
        const cmdline::CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.command, c.command) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.logFile, c.logFile) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.error, "") << testing::PrintToString(c.arguments);
    }
}

struct Invalid {
    std::vector<std::string> arguments;
    std::string error;
};

TEST(CommandLine, UnknownRepeatedAndContradictoryOptionsAreInvalid)
{
    // The messages repeat the arguments as typed, in the order given, so "-status" and "/Install"
    // keep their dash and capital. An option that takes no value is unknown once it has a '=', as
    // "/install=yes" is. "/?" stands alone: with /log or /allusers the message is that they
    // exclude each other, not that a command is needed. Where both -AllUsers and /log lack a
    // command, the first one typed is named.
    const Invalid cases[] = {
        {{"install"}, "Unknown option: install"},
        {{"/instal"}, "Unknown option: /instal"},
        {{"/installs"}, "Unknown option: /installs"},
        {{"/install=yes"}, "Unknown option: /install=yes"},
        {{"/"}, "Unknown option: /"},
        {{""}, "Unknown option: "},
        {{"--install"}, "Unknown option: --install"},
        {{"/h"}, "Unknown option: /h"},
        {{"/status", "C:\\kh.log"}, "Unknown option: C:\\kh.log"},
        {{"/install", "/remove"}, "Options that exclude each other: /install and /remove"},
        {{"-status", "/Install"}, "Options that exclude each other: -status and /Install"},
        {{"/install", "/?"}, "Options that exclude each other: /install and /?"},
        {{"/?", "/log=kh.log"}, "Options that exclude each other: /? and /log=kh.log"},
        {{"/install", "-INSTALL"}, "Option given twice: /install and -INSTALL"},
        {{"/remove", "/log=a.log", "/log=b.log"}, "Option given twice: /log=a.log and /log=b.log"},
        {{"/install", "/log"}, "No file named: /log (write /log=FILE)"},
        {{"/install", "/log="}, "No file named: /log= (write /log=FILE)"},
        {{"/log=kh.log"}, "/log=kh.log needs /install, /remove or /status"},
        {{"/allusers"}, "/allusers needs /install, /remove or /status"},
        {{"-AllUsers", "/log=kh.log"}, "-AllUsers needs /install, /remove or /status"},
        {{"/?", "/allusers"}, "Options that exclude each other: /? and /allusers"},
        {{"/install", "/allusers", "-ALLUSERS"}, "Option given twice: /allusers and -ALLUSERS"},
        {{"/status", "/allusers=yes"}, "Unknown option: /allusers=yes"},
        {{"/status", "/alluser"}, "Unknown option: /alluser"},
    };
    for (const Invalid& c : cases) {
        const cmdline::CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.command, Command::invalid) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.arguments);
        // The log file stays empty on any error, even when a usable /log came before the mistake,
        // as in "/remove /log=a.log /log=b.log".
        EXPECT_EQ(parsed.logFile, "") << testing::PrintToString(c.arguments);
    }
}

// Kept apart from Valid so that the rows there need not state a flag that none of them sets.
struct AllUsers {
    std::vector<std::string> arguments;
    Command command;
    bool allUsers;
};

TEST(CommandLine, AllUsersGoesWithEachOfTheThreeCommands)
{
    // The first row shows that the flag is off unless asked for; the others put it before, after
    // and between the other options, since the order must not matter.
    const AllUsers cases[] = {
        {{"/install"}, Command::install, false},
        {{"/install", "/allusers"}, Command::install, true},
        {{"-ALLUSERS", "/remove"}, Command::remove, true},
        {{"/status", "-AllUsers", "/log=C:\\Logs\\kh.log"}, Command::status, true},
        {{"/log=kh.log", "/allusers", "/Install"}, Command::install, true},
    };
    for (const AllUsers& c : cases) {
        const cmdline::CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.command, c.command) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.allUsers, c.allUsers) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.error, "") << testing::PrintToString(c.arguments);
    }
}

}  // namespace
