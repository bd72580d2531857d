/*
 * Turns the installer's arguments into one CommandLine value and spells such a value back for the
 * log. ParseCommandLine records each option together with the argument that gave it, then checks
 * the combinations that depend on the whole list, so options may come in any order. The first
 * error ends the parse: Invalid builds a fresh value, so nothing read before the error reaches the
 * caller.
 */
#include "CommandLine.h"

#include <optional>
#include <string_view>

#include "Messages.h"

namespace cmdline {

namespace {

// Option names compare without letter case, ASCII letters only: the names
// are ASCII, and folding bytes of the ANSI code page would depend on it.
bool SameName(std::string_view a, std::string_view b)
{
    // The loop below indexes b by a's length, so unequal lengths must leave here.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct CommandOption {
    const char* name;
    Command command;
};

const CommandOption kCommands[] = {
    {"install", Command::install},
    {"remove", Command::remove},
    {"status", Command::status},
    {"?", Command::usage},
};

CommandLine Invalid(std::string error)
{
    CommandLine result;
    result.command = Command::invalid;
    result.error = std::move(error);
    return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    // Points into kCommands, null until a command is read; comparing addresses later tells a
    // repeated command from a second, different one.
    const CommandOption* commandOption = nullptr;
    std::string commandGiven;  // the argument that named the command
    std::optional<std::string> logGiven;
    std::optional<std::string> allUsersGiven;

    for (const std::string& argument : arguments) {
        // The length test comes first, so an empty argument is never indexed; a lone "/" or "-" is
        // refused too.
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            return Invalid(msg::UnknownOption(argument));
        const std::string_view body = std::string_view(argument).substr(1);
        const size_t equals = body.find('=');
        // Without '=' the position is npos and the name is the whole body. "/log=a=b" splits at
        // the first '=', so the file is "a=b".
        const std::string_view name = body.substr(0, equals);

        if (SameName(name, "log")) {
            if (logGiven)
                return Invalid(msg::RepeatedOption(*logGiven, argument));
            // "/log" has no '='; in "/log=" it stands at 3 in a body of 4 characters, so 3 + 1
            // equals the size and the file is missing.
            if (equals == std::string_view::npos || equals + 1 == body.size())
                return Invalid(msg::LogNeedsFile(argument));
            logGiven = argument;
            result.logFile = body.substr(equals + 1);
            continue;
        }

        if (equals == std::string_view::npos && SameName(name, "allusers")) {
            if (allUsersGiven)
                return Invalid(msg::RepeatedOption(*allUsersGiven, argument));
            allUsersGiven = argument;
            result.allUsers = true;
            continue;
        }

        const CommandOption* found = nullptr;
        // Commands take no value: "/install=1" matches nothing and is reported as unknown.
        for (const CommandOption& option : kCommands)
            if (equals == std::string_view::npos && SameName(name, option.name))
                found = &option;
        if (!found)
            return Invalid(msg::UnknownOption(argument));
        if (commandOption == found)
            return Invalid(msg::RepeatedOption(commandGiven, argument));
        if (commandOption)
            return Invalid(msg::ContradictoryOptions(commandGiven, argument));
        commandOption = found;
        commandGiven = argument;
        result.command = found->command;
    }

    // Checked after the loop because the command may follow the option. No table entry yields
    // Command::dialog, so that value here means no command was given.
    if (allUsersGiven) {
        // The dialog works for the host user WIN.INI names, as always.
        if (result.command == Command::usage)
            return Invalid(msg::ContradictoryOptions(commandGiven, *allUsersGiven));
        if (result.command == Command::dialog)
            return Invalid(msg::OptionNeedsCommand(*allUsersGiven));
    }
    if (logGiven) {
        // The dialog keeps no log, and the usage is not a run.
        if (result.command == Command::usage)
            return Invalid(msg::ContradictoryOptions(commandGiven, *logGiven));
        if (result.command == Command::dialog)
            return Invalid(msg::LogNeedsCommand(*logGiven));
    }
    return result;
}

const char* CommandName(Command command)
{
    // Without a default label, a compiler that checks enum switches can point out a new Command
    // that has no name here.
    switch (command) {
    case Command::install: return "/install";
    case Command::remove: return "/remove";
    case Command::status: return "/status";
    case Command::usage: return "/?";
    case Command::dialog:
    case Command::invalid: break;
    }
    return "";
}

std::string OptionsGiven(const CommandLine& commandLine)
{
    // Built from the parsed value, not the arguments: "-LOG=a.log -Install" comes back as
    // "/install /log=a.log".
    std::string options = CommandName(commandLine.command);
    if (commandLine.allUsers)
        options += " /allusers";
    if (!commandLine.logFile.empty())
        options += " /log=" + commandLine.logFile;
    return options;
}

}  // namespace cmdline
