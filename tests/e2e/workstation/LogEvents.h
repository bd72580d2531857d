// The lines a command-line run of the installer writes, as the tests expect
// them: "<local time> [<process id>] <event>: <text>", CR LF.  These build
// the "<event>: <text>" part; inside a text, CR, LF and tab read <CR>, <LF>
// and <TAB>.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Windows.h"

namespace e2e {

// A text as a log line shows it.
std::string Marked(const std::string& text);

std::string Event(const std::string& event, const std::string& text);
std::string Info(const std::string& productAndVersion);
std::string Note(const std::string& text);
std::string Message(const std::string& text);
std::string Changed(const std::string& path);
std::string Exit(DWORD code, const std::string& meaning);
// The first line of a run, naming this prefix's user and computer.
std::string Start(const std::string& command);

// The "event: text" of each line a run wrote, without its time and process.
std::vector<std::string> EventsOf(const WindowlessRun& run);

}  // namespace e2e
