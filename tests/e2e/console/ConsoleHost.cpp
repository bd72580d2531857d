// Stands in for a command prompt: runs a program in a console of its own, as
// the prompt runs it, waits for the program's end, and writes what the
// console then shows into a file, one line per row with the rows' trailing
// blanks taken off, as UTF-8.  The screen is wide enough that no line of
// the program wraps.
//
//   console-host.exe [/break-on=NAME] OUTPUT-FILE PROGRAM [ARGUMENTS]
//
// With /break-on=NAME it also presses Ctrl+C in the console each time the
// named event NAME is set, and then sets the event NAME-sent; Ctrl+C does
// not end the host itself.  Standard output that the host was started with,
// when it is a pipe, then goes on to the program as its standard output
// and standard error.
//
// Its exit code is the program's; 255 when it could not run it.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

// The command line after this program's name, the option and the output
// file, as typed.
std::string ProgramCommandLine(int skip)
{
    std::string line = GetCommandLineA();
    for (int skipped = 0; skipped < skip; ++skipped) {
        size_t i = 0;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        line.erase(0, i);
    }
    return line;
}

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

// Presses Ctrl+C in the console whenever the event `name` is set.
DWORD WINAPI PressCtrlC(void* name)
{
    const std::string sentName = std::string(static_cast<const char*>(name)) + "-sent";
    HANDLE press = CreateEventA(nullptr, FALSE, FALSE, static_cast<const char*>(name));
    HANDLE sent = CreateEventA(nullptr, FALSE, FALSE, sentName.c_str());
    while (WaitForSingleObject(press, INFINITE) == WAIT_OBJECT_0) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        SetEvent(sent);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string option = "/break-on=";
    const bool breaks = argc > 1 && std::string(argv[1]).compare(0, option.size(), option) == 0;
    if (argc < (breaks ? 4 : 3))
        return 255;
    const char* outputFile = argv[breaks ? 2 : 1];
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool passOutput = breaks && output && output != INVALID_HANDLE_VALUE &&
                            GetFileType(output) == FILE_TYPE_PIPE;
    // A console of its own, whatever this program was started with.
    FreeConsole();
    if (!AllocConsole())
        return 255;
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    const COORD size{1000, 60};
    if (screen == INVALID_HANDLE_VALUE || !SetConsoleScreenBufferSize(screen, size))
        return 255;

    std::string commandLine = ProgramCommandLine(breaks ? 3 : 2);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (passOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, passOutput, 0, nullptr,
                        nullptr, &startup, &info))
        return 255;
    if (passOutput)
        CloseHandle(output);  // the program's end ends the pipe
    if (breaks) {
        SetConsoleCtrlHandler(KeepRunning, TRUE);
        CreateThread(nullptr, 0, PressCtrlC, argv[1] + option.size(), 0, nullptr);
    }
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 255;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    std::string shown;
    for (SHORT row = 0; row < size.Y; ++row) {
        std::wstring text(size.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), size.X, COORD{0, row}, &read);
        text.resize(text.find_last_not_of(L' ') + 1);
        shown += Utf8(text) + "\n";
    }
    shown.erase(shown.find_last_not_of('\n') + 1);

    HANDLE file = CreateFileA(outputFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
    CloseHandle(file);
    return static_cast<int>(code);
}
