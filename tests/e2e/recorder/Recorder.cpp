// Stands in for the web browser: the shell's "open" of an http or https
// address runs this program with the address as its argument, and it
// appends the address as one line to the log that the tests read.
//
// A Windows program without a window rather than a console program: under
// Wine each console program started from a GUI program gets a console host
// process of its own, which takes about 0.3 s to end.
//
// The argument is taken from the raw command line, without its enclosing
// quotes, so that the address arrives byte for byte as the shell passed it.
#include <windows.h>

#include <cstring>
#include <string>

#include "ShellOpen.h"

namespace {

// The command line after the program name.
std::string Argument()
{
    const char* line = GetCommandLineA();
    if (*line == '"') {
        line = std::strchr(line + 1, '"');
        line = line ? line + 1 : "";
    } else {
        while (*line && *line != ' ' && *line != '\t')
            ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    std::string argument = line;
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);
    return argument;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::string line = Argument() + "\n";
    // Appending writes go to the end even when two recorders run at once.
    HANDLE log = CreateFileA(e2e::kOpenedLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
    return ok && written == line.size() ? 0 : 1;
}
