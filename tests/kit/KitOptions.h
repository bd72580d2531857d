// The kit runner's command line, as run-tests.cmd starts it:
//
//   kit_runner.exe KIT_FOLDER [/change-this-machine] [/even-if-host-configured]
//                             [/only=NAME] [/?]
//   kit_runner.exe KIT_FOLDER /put-back
//
// KIT_FOLDER is the folder of run-tests.cmd (the wrapper passes it first);
// the options are the ones a person gives run-tests.cmd.  Option names in
// any letter case, '-' in place of '/'; each option at most once.
// Portable: no windows.h.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct Options {
    std::string kitFolder;
    bool changeThisMachine = false;     // consent: this machine may be changed
    bool evenIfHostConfigured = false;  // run although WIN.INI has [Tallowmere]
    std::string only;                   // one test program, without ".exe"; empty: all
    bool putBack = false;               // /put-back: finish an interrupted run, nothing else
    bool usage = false;                 // /?
    std::string error;                  // why the command line is invalid; empty: valid
};

// `arguments` without the program name, in UTF-8.
Options ParseOptions(const std::vector<std::string>& arguments);

// The text /? shows, and an invalid command line shows after its error.
extern const char kUsage[];

}  // namespace kit
