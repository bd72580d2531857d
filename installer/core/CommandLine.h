// The installer's command line, for unattended deployment:
//
//   KindharbourAddon.exe [/install | /remove | /status] [/allusers] [/log=FILE] [/?]
//
// No arguments: the dialog, as always.  Option names in any letter case,
// '-' in place of '/'; each option at most once; /? on its own.  /allusers
// and /log=FILE only with one of the three commands.  The arguments arrive split by the C
// runtime's rules, so a FILE with blanks is quoted: /log="C:\My Logs\kh.log".
// Portable: no windows.h.
#pragma once

#include <string>
#include <vector>

namespace cmdline {

enum class Command {
    dialog,   // no arguments
    install,  // /install: install, or replace an existing entry
    remove,   // /remove
    status,   // /status: detection only, nothing changed
    usage,    // /?
    invalid,  // anything else; `error` says what
};

struct CommandLine {
    Command command = Command::dialog;
    std::string logFile;  // /log=FILE, as given; empty: none
    bool allUsers = false;  // /allusers: every host user of the workstation in turn
    std::string error;    // for Command::invalid, the text shown above the usage
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// How the three commands are named in the log.
const char* CommandName(Command command);

// The options of a run as the log's start line shows them: the command,
// then /allusers and /log=FILE where given, so that runs for every host
// user stand apart from the others in a shared log.
std::string OptionsGiven(const CommandLine& commandLine);

}  // namespace cmdline
