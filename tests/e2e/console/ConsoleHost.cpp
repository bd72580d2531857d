// Stands in for a command prompt: runs a program in a console of its own, as
// the prompt runs it, waits for the program's end, and writes what the
// console then shows into a file, one line per row with the rows' trailing
// blanks taken off, as UTF-8.  The screen is wide enough that no line of
// the program wraps.
//
//   console-host.exe OUTPUT-FILE PROGRAM [ARGUMENTS]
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

// The command line after this program's name and the output file, as typed.
std::string ProgramCommandLine()
{
    std::string line = GetCommandLineA();
    for (int skipped = 0; skipped < 2; ++skipped) {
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 255;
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

    std::string commandLine = ProgramCommandLine();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return 255;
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

    HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
    CloseHandle(file);
    return static_cast<int>(code);
}
