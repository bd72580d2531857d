#include "TestPrograms.h"

#include <algorithm>

#include "Console.h"

namespace kit {

namespace {

// A job whose processes end when its last handle closes.
HANDLE CreateKillOnCloseJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// The runner's standard handles, handed on so that the test program's
// output goes where the runner's goes (a console, or a pipe under a CI).
void HandOnStandardHandles(STARTUPINFOW& startup)
{
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* slots[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (int i = 0; i < 3; ++i) {
        HANDLE handle = GetStdHandle(ids[i]);
        if (handle && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        *slots[i] = handle;
    }
    startup.dwFlags |= STARTF_USESTDHANDLES;
}

std::string ReadFileText(const std::wstring& path, bool& found)
{
    found = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    found = true;
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::vector<std::wstring> ListTestPrograms(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\e2e_*.exe").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring name = found.cFileName;
        names.push_back(name.substr(0, name.size() - 4));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
    return names;
}

Started RunTestProgram(const std::wstring& folder, const std::wstring& name, const std::wstring& report,
                       HANDLE interrupt, bool useJob)
{
    Started started;
    started.run.program = Utf8(name);
    const std::wstring program = folder + L"\\" + name + L".exe";
    std::wstring commandLine = L"\"" + program + L"\" \"--gtest_output=xml:" + report + L"\"";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HandOnStandardHandles(startup);
    PROCESS_INFORMATION process{};
    HANDLE job = useJob ? CreateKillOnCloseJob() : nullptr;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        folder.c_str(), &startup, &process)) {
        started.run.startError = Utf8(SystemMessage(GetLastError()));
        if (job)
            CloseHandle(job);
        return started;
    }
    if (job && !AssignProcessToJobObject(job, process.hProcess)) {
        // The runner itself is in a job that allows no other (Windows 7).
        Print(L"(" + name + L" runs without a job object of its own: " + SystemMessage(GetLastError()) + L")");
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    HANDLE waitFor[] = {process.hProcess, interrupt};
    const DWORD limit = static_cast<DWORD>(kTimeLimitMinutes) * 60 * 1000;
    const DWORD which = WaitForMultipleObjects(2, waitFor, FALSE, limit);
    if (which != WAIT_OBJECT_0) {
        started.run.timedOut = which == WAIT_TIMEOUT;
        started.interrupted = which == WAIT_OBJECT_0 + 1;
        if (job)
            TerminateJobObject(job, ERROR_TIMEOUT);
        else
            TerminateProcess(process.hProcess, ERROR_TIMEOUT);
        WaitForSingleObject(process.hProcess, 10000);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    started.run.exitCode = exitCode;
    CloseHandle(process.hProcess);
    // Whatever the program started and left running ends with the job.
    if (job)
        CloseHandle(job);

    bool found = false;
    const std::string text = ReadFileText(report, found);
    if (found)
        started.run.report = text;
    return started;
}

}  // namespace kit
