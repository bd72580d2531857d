/*
 * Finds the kit's test programs and runs a given one twice, first to list its cases and then to
 * run them with an XML report. Both child processes get the same working folder and environment
 * block, and the time the listing took is taken off the wait for the run. The second process
 * starts suspended, so that it is in its job and recorded before it does anything. However the
 * wait ends, the exit code and the report are then read into the result; a program that cannot be
 * started returns early with startError set.
 */
#include "TestPrograms.h"

#include <algorithm>
#include <cwchar>
#include <optional>

#include "Console.h"
#include "SavedState.h"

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
    // Without this limit, closing the handle would leave the job's processes running, so a job
    // that cannot take it is given up and the caller goes on without one.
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
        // A null or invalid handle cannot be marked inheritable; it is passed on as it is, so the
        // child lacks the same stream as the runner.
        if (handle && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        *slots[i] = handle;
    }
    startup.dwFlags |= STARTF_USESTDHANDLES;
}

// Returns the file's bytes unchanged. `found` tells a file that could not be opened from an empty
// one, since both give an empty string. A read error ends the loop like the end of the file, and
// the text read so far is returned.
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

// The runner's environment without GoogleTest's own variables
// (GTEST_FILTER, GTEST_REPEAT, GTEST_SHARD_INDEX and the rest): each test
// program runs every case it has, once.  A block for CreateProcessW.
std::vector<wchar_t> CleanEnvironment()
{
    std::vector<wchar_t> block;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of NUL-ended strings closed by an empty one, so each step skips a string
    // and its NUL: after "A=1" the next starts 4 characters on.
    for (const wchar_t* at = strings; at && *at; at += wcslen(at) + 1) {
        if (_wcsnicmp(at, L"GTEST_", 6) == 0)
            continue;
        block.insert(block.end(), at, at + wcslen(at) + 1);
    }
    if (strings)
        FreeEnvironmentStringsW(strings);
    // The empty string that closes the block. With no variable kept, the block would be a single
    // NUL where two are needed, hence the second push.
    block.push_back(L'\0');
    if (block.size() == 1)
        block.push_back(L'\0');
    return block;
}

// The cases the program lists (--gtest_list_tests), its output taken in a
// file beside its report; nothing when it could not list them in time.
std::optional<std::vector<std::string>> ListCases(const std::wstring& folder, const std::wstring& program,
                                                  const std::wstring& report, std::vector<wchar_t>& environment)
{
    const std::wstring listFile = report + L".list";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(listFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return std::nullopt;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring commandLine = L"\"" + program + L"\" --gtest_list_tests";
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(), &startup,
                                        &process);
    // The child holds its own inherited handle. The runner's must be closed before DeleteFileW
    // below, as the file was opened without sharing for deletion.
    CloseHandle(output);
    std::optional<std::vector<std::string>> listed;
    if (started) {
        CloseHandle(process.hThread);
        // Starts as a failure, so that a listing stopped for time is dropped even if part of it
        // reached the file.
        DWORD exitCode = 1;
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, ERROR_TIMEOUT);
        else
            GetExitCodeProcess(process.hProcess, &exitCode);
        // TerminateProcess returns before the process is gone; this wait gives it up to 10 seconds
        // to let go of the list file. After a normal end it returns at once.
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
        bool found = false;
        const std::string text = ReadFileText(listFile, found);
        if (found && exitCode == 0)
            listed = ReadTestList(text);
    }
    DeleteFileW(listFile.c_str());
    return listed;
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

    // The listing counts within the program's time limit: a kit's worst
    // case stays its programs times that limit.
    const ULONGLONG listingStart = GetTickCount64();
    std::vector<wchar_t> environment = CleanEnvironment();
    started.run.listed = ListCases(folder, program, report, environment);
    const DWORD listingTook = static_cast<DWORD>(GetTickCount64() - listingStart);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HandOnStandardHandles(startup);
    PROCESS_INFORMATION process{};
    HANDLE job = useJob ? CreateKillOnCloseJob() : nullptr;
    // CREATE_SUSPENDED holds the program until it is in the job: a process it started before that
    // would be outside the job and could outlive it. The command line is a writable buffer because
    // CreateProcessW may change it.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(), &startup,
                        &process)) {
        // Read before CloseHandle, which could replace the last error.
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
    RecordProgram(process.hProcess, process.dwProcessId);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    // The process comes first because the lowest signalled index wins: a program that has already
    // ended when the interrupt is seen counts as finished, not interrupted.
    HANDLE waitFor[] = {process.hProcess, interrupt};
    // In milliseconds. Were the limit 10 minutes and the listing 4 seconds, the wait would be
    // 600000 - 4000 = 596000.
    const DWORD limit = static_cast<DWORD>(kTimeLimitMinutes) * 60 * 1000 - listingTook;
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
