// The installer run from a command line (/install, /remove, /status, /?):
// the detection and the action the dialog would run, without any window.
// What the dialog and its message boxes would have shown goes, with the
// run's end, to standard output and to the log file (RunLog.h).
#pragma once

#include "core/CommandLine.h"

// Runs every command but Command::dialog; gives the exit code (ExitCodes.h).
int RunCommandLine(const cmdline::CommandLine& commandLine);
