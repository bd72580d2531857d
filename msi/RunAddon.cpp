// The Windows Installer package's two custom actions: they run the
// installed KindharbourAddon.exe for every host user (/install or /remove
// with /allusers), as the package's deferred actions, and write what it
// printed and how it ended into the installer's own log.  A type 18 action
// (an EXE run from an installed file) would do the run alone, but Windows
// Installer logs nothing of such a program's output, and an administrator
// reading a failed deployment's verbose log needs the add-on's message.
//
// CustomActionData: the install folder (with its closing backslash), a "|"
// (no path holds one) and the file the add-on appends its own log to.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>

namespace {

// One line into the installer's log (and to a UI that shows info messages).
// The text goes in as a field of its own: a [ ] in it stays as it is.
void Log(MSIHANDLE session, const std::wstring& text)
{
    MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, L"Kindharbour: [1]");
    MsiRecordSetStringW(record, 1, text.c_str());
    MsiProcessMessage(session, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

std::wstring Widen(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    // The add-on writes UTF-8; anything that is not is taken as ANSI.
    UINT codePage = CP_UTF8;
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                     nullptr, 0);
    if (length <= 0) {
        codePage = CP_ACP;
        length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    }
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

// Each complete line of `pending` into the log; the rest stays pending.
void LogLines(MSIHANDLE session, std::string& pending, bool all)
{
    size_t begin = 0;
    for (;;) {
        size_t end = pending.find('\n', begin);
        if (end == std::string::npos) {
            if (all && begin < pending.size())
                end = pending.size();
            else
                break;
        }
        std::string line = pending.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Log(session, L"KindharbourAddon.exe: " + Widen(line));
        begin = end + 1;
    }
    pending.erase(0, begin < pending.size() ? begin : pending.size());
}

std::wstring ActionData(MSIHANDLE session)
{
    DWORD size = 0;
    wchar_t empty[1] = L"";
    if (MsiGetPropertyW(session, L"CustomActionData", empty, &size) != ERROR_MORE_DATA)
        return {};
    std::wstring value(size + 1, L'\0');
    size += 1;
    if (MsiGetPropertyW(session, L"CustomActionData", value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(size);
    return value;
}

UINT RunAddon(MSIHANDLE session, const wchar_t* command)
{
    const std::wstring data = ActionData(session);
    const size_t bar = data.find(L'|');
    if (bar == std::wstring::npos || bar == 0 || data.size() == bar + 1) {
        Log(session, L"no install folder and log file in CustomActionData: \"" + data + L"\"");
        return ERROR_INSTALL_FAILURE;
    }
    const std::wstring folder = data.substr(0, bar);
    const std::wstring logFile = data.substr(bar + 1);
    const std::wstring program = folder + L"KindharbourAddon.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + command + L" /allusers \"/log=" + logFile + L"\"";
    Log(session, L"running " + commandLine + L"; its own log: " + logFile);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        Log(session, L"cannot make a pipe for its output: error " + std::to_wstring(GetLastError()));
        return ERROR_INSTALL_FAILURE;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
    const DWORD startError = GetLastError();
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!started) {
        CloseHandle(readEnd);
        Log(session, L"cannot start " + program + L": error " + std::to_wstring(startError));
        return ERROR_INSTALL_FAILURE;
    }
    CloseHandle(process.hThread);

    std::string pending;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        pending.append(buffer, read);
        LogLines(session, pending, false);
    }
    LogLines(session, pending, true);
    CloseHandle(readEnd);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = ERROR_INSTALL_FAILURE;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    Log(session, L"KindharbourAddon.exe " + std::wstring(command) + L" /allusers ended with " +
                     std::to_wstring(exitCode) + L"; its own log: " + logFile);
    return exitCode == 0 ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall KhInstall(MSIHANDLE session)
{
    return RunAddon(session, L"/install");
}

extern "C" __declspec(dllexport) UINT __stdcall KhRemove(MSIHANDLE session)
{
    return RunAddon(session, L"/remove");
}
