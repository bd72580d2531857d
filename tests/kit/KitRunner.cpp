// kit_runner.exe: runs the kit's end-to-end tests on the machine it is on,
// where that is allowed, and puts back everything they change.  Started by
// run-tests.cmd (see README.txt beside it for what a person sees).
//
// Exit codes: 0 every case passed (or skipped, at least one passed); 1 a
// case or a test program failed; 2 refused or invalid command line,
// nothing changed; 3 interrupted (Ctrl+C, the console closed), what the
// tests changed put back; 4 not everything could be put back (whatever
// the tests did).
#include <windows.h>

#include <string>
#include <vector>

#include "Console.h"
#include "KitOptions.h"
#include "Machine.h"
#include "ResultCount.h"
#include "SavedState.h"
#include "TestPrograms.h"

namespace {

using namespace kit;

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;
constexpr int kInterrupted = 3;
constexpr int kPutBackFailed = 4;

// ---------------------------------------------------------------------------
// Ctrl+C, Ctrl+Break and the console's closing.  The handler runs on a
// thread of its own: it only says so; the main thread stops the running
// test program and puts everything back.  For a closing console Windows
// ends the process as soon as the handler returns (and after 5 s at the
// latest), so there the handler waits for the main thread to finish.

HANDLE g_interrupt;  // set by the handler
HANDLE g_finished;   // set once everything is put back after an interrupt

BOOL WINAPI OnConsoleControl(DWORD type)
{
    SetEvent(g_interrupt);
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        WaitForSingleObject(g_finished, 20000);
    return TRUE;
}

bool Interrupted() { return WaitForSingleObject(g_interrupt, 0) == WAIT_OBJECT_0; }

int EndInterrupted()
{
    Print(L"Interrupted: putting back what the tests changed.");
    const PutBack back = RestoreState();
    SetEvent(g_finished);
    return back == PutBack::done ? kInterrupted : kPutBackFailed;
}

// ---------------------------------------------------------------------------
// One run per machine: the saved state and the folders are the machine's,
// and a second run would take the first one's saved state for an
// interrupted run's.  Held until the process ends; a run that was killed
// leaves it abandoned, which the next run may take.

constexpr wchar_t kRunMutex[] = L"Global\\KindharbourTestKit";

bool TakeTheMachine()
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kRunMutex);
    if (!mutex)
        return false;
    const DWORD taken = WaitForSingleObject(mutex, 0);
    return taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
}

constexpr wchar_t kStartedMarker[] = L"runner-started.txt";

// The first line in results\, written as the runner starts: on the host of
// a Windows Sandbox it shows that the logon command ran, and whether it ran
// elevated.
void WriteStartedMarker(const std::wstring& results, const std::wstring& wine)
{
    if (!CreateDirectoryW(results.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t when[32];
    wsprintfW(when, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    wchar_t user[257] = L"";
    DWORD size = ARRAYSIZE(user);
    GetUserNameW(user, &size);
    const std::string line = Utf8(std::wstring(L"kit_runner.exe started ") + when + L", process " +
                                  std::to_wstring(GetCurrentProcessId()) + L", user " + user + L", " +
                                  (!wine.empty()       ? L"under Wine " + wine
                                   : IsElevated() ? std::wstring(L"elevated")
                                                  : std::wstring(L"NOT elevated")) +
                                  L"\r\n");
    HANDLE file = CreateFileW((results + L"\\" + kStartedMarker).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// ---------------------------------------------------------------------------

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(path.c_str(), ARRAYSIZE(full), full, nullptr);
    return length > 0 && length < ARRAYSIZE(full) ? std::wstring(full, length) : path;
}

void PrintText(const char* text)
{
    // The usage is written with CR LF; Print adds the last one.
    std::wstring wide = Wide(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r'))
        wide.pop_back();
    size_t start = 0;
    for (size_t end; (end = wide.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        Print(wide.substr(start, end - start));
    Print(wide.substr(start));
}

void RefuseWithoutConsent(const std::vector<std::wstring>& notTaken)
{
    Print(L"Refused: these tests change the machine they run on, so they run only inside Windows");
    Print(L"Sandbox, on a GitHub-hosted runner, or where you allow it with /change-this-machine.");
    for (const std::wstring& line : notTaken)
        Print(L"Not taken as consent: " + line);
    Print(L"They write:");
    Print(L"  - WIN.INI, section [Tallowmere] (the host suite's settings);");
    Print(L"  - the registry: the open command of the web schemes http and https:");
    for (const std::wstring& key : KeyNames())
        Print(L"    " + key + L";");
    std::wstring places;
    for (const std::wstring& place : Places())
        places += (places.empty() ? L"" : L", ") + place;
    Print(L"  - folders and files: " + places + L".");
    Print(L"With /change-this-machine everything is saved first and put back at the end.");
    Print(L"Nothing was changed.  Run run-in-sandbox.cmd, or run-tests.cmd /change-this-machine.");
}

// Removes the stage variables of the two-stage runs on Linux: without
// them, the cases that need the Linux side skip themselves with the
// reason, and a stray one in this environment cannot half-run them.
void ClearStageVariables()
{
    for (const wchar_t* name : {L"KH_LOCK_STAGE", L"KH_SAFETY_STAGE", L"KH_CODE_PAGE_STAGE"}) {
        if (GetEnvironmentVariableW(name, nullptr, 0) > 0) {
            Print(std::wstring(name) + L" is set: ignored, the kit runs no stages of the Linux side.");
            SetEnvironmentVariableW(name, nullptr);
        }
    }
}

// GoogleTest's variables that choose or repeat cases: set, they would make
// a run test less than it says.  The test programs get none of GoogleTest's
// variables (TestPrograms.cpp); these the person meant, so the run refuses.
bool RefuseCaseChoosingVariables()
{
    std::vector<std::wstring> set;
    for (const wchar_t* name : {L"GTEST_FILTER", L"GTEST_REPEAT", L"GTEST_SHARD_INDEX", L"GTEST_TOTAL_SHARDS",
                                L"GTEST_ALSO_RUN_DISABLED_TESTS", L"GTEST_FAIL_FAST", L"GTEST_FLAGFILE",
                                L"GTEST_SHUFFLE", L"GTEST_LIST_TESTS"}) {
        if (GetEnvironmentVariableW(name, nullptr, 0) > 0)
            set.push_back(std::wstring(name) + L"=" + Environment(name));
    }
    if (set.empty())
        return false;
    for (const std::wstring& variable : set)
        Print(L"Refused: " + variable + L" is set.");
    Print(L"The kit runs every case of every test program, once: GoogleTest's variables that choose or");
    Print(L"repeat cases would make it test less than it says.  Unset them, or use /only=NAME for one");
    Print(L"program.  Nothing was changed.");
    return true;
}

// The test programs open their files by ANSI paths: a kit folder the ANSI
// code page cannot spell would fail every program for reasons of its own.
bool SpelledInAnsi(const std::wstring& path)
{
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost)
        return false;
    std::string ansi(size, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, ansi.data(), size, nullptr, &lost);
    std::wstring back(size, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, back.data(), size);
    return !lost && length > 0 && back.c_str() == path;
}

// Where an earlier run's leftovers go: a folder of results\ named for now.
std::wstring LeftoversFolder(const std::wstring& results)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t name[64];
    wsprintfW(name, L"left-by-an-interrupted-run-%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
              t.wMinute, t.wSecond);
    return results + L"\\" + name;
}

bool RefuseNotElevated(const std::wstring& wine)
{
    if (!wine.empty() || IsElevated())
        return false;
    Print(L"Refused: not elevated.  The tests write WIN.INI, the Windows folder and HKEY_LOCAL_MACHINE;");
    Print(L"without elevation Windows would quietly redirect these 32-bit programs' writes to the");
    Print(L"user's VirtualStore instead.  Open the command prompt with \"Run as administrator\" and run");
    Print(L"run-tests.cmd again.  Nothing was changed.");
    return true;
}

// /put-back: an interrupted run's saved state put back, and nothing else.
// It needs no consent: it only undoes what a run that had it changed.
int PutBackOnly(const std::wstring& results)
{
    if (!TakeTheMachine()) {
        Print(L"Refused: another run of the kit is running on this machine (it holds " + std::wstring(kRunMutex) +
              L").  Nothing was changed.");
        return kRefused;
    }
    if (RefuseNotElevated(WineVersion()))
        return kRefused;
    std::wstring savedAt;
    if (!HasSavedState(savedAt)) {
        Print(std::wstring(L"Nothing to put back: no saved state in HKLM\\") + kStateKey + L".");
        return kPassed;
    }
    Print(L"Putting back what an interrupted run saved (its saved state was made " + savedAt + L").");
    const PutBack back = RestoreState(LeftoversFolder(results));
    return back == PutBack::done                                           ? kPassed
           : back == PutBack::otherUser || back == PutBack::untrusted ? kRefused
                                                                        : kPutBackFailed;
}

// The cases of one program, its problem, and the lines naming its failures.
void Report(const ProgramResult& result, const std::string& program, Tally& tally, std::vector<std::wstring>& lines)
{
    Add(tally, result);
    for (const CaseResult& c : result.cases) {
        if (c.outcome == Outcome::failed)
            lines.push_back(L"FAILED: " + Wide(program) + L": " + Wide(c.name));
    }
    if (!result.problem.empty())
        lines.push_back(L"FAILED: " + Wide(program) + L".exe " + Wide(result.problem));
}

bool PrepareResults(const std::wstring& results)
{
    if (!CreateDirectoryW(results.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Print(L"Cannot create " + results + L": " + SystemMessage(GetLastError()));
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((results + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool cleared = true;
    do {
        const std::wstring old = results + L"\\" + found.cFileName;
        if (!DeleteFileW(old.c_str())) {
            Print(L"Cannot delete the old " + old + L": " + SystemMessage(GetLastError()));
            cleared = false;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return cleared;
}

int Run(const Options& options)
{
    const std::wstring kit = FullPath(Wide(options.kitFolder));
    const std::wstring tests = kit + L"\\tests\\e2e";
    Print(L"Kindharbour end-to-end test kit in " + kit);
    if (!SpelledInAnsi(kit)) {
        Print(L"Refused: the kit's folder " + kit + L" has characters the ANSI code page of this Windows");
        Print(L"cannot spell, and the test programs open their files by such paths.  Unzip the kit into a");
        Print(L"folder named in plain letters (e.g. C:\\kit) and run it from there.  Nothing was changed.");
        return kRefused;
    }
    const std::wstring results = kit + L"\\results";
    if (options.putBack)
        return PutBackOnly(results);

    const Consent consent = ConsentHere(options.changeThisMachine);
    const std::vector<std::wstring>& reasons = consent.reasons;
    if (reasons.empty()) {
        RefuseWithoutConsent(consent.notTaken);
        std::wstring savedAt;
        if (HasSavedState(savedAt))
            Print(L"An earlier run, interrupted, left its saved state (made " + savedAt +
                  L"): run-tests.cmd /put-back puts it back.");
        return kRefused;
    }
    for (const std::wstring& reason : reasons)
        Print(L"Allowed to change this machine: " + reason);
    if (RefuseCaseChoosingVariables())
        return kRefused;

    const std::wstring wine = WineVersion();
    if (!TakeTheMachine()) {
        Print(L"Refused: another run of the kit is running on this machine (it holds " + std::wstring(kRunMutex) +
              L").");
        Print(L"Two runs would undo each other's saving and putting back.  Nothing was changed.");
        return kRefused;
    }
    WriteStartedMarker(results, wine);
    if (!wine.empty())
        Print(L"Running under Wine " + wine + L".");
    else if (RefuseNotElevated(wine))
        return kRefused;
    std::vector<std::wstring> programs = ListTestPrograms(tests);
    if (!options.only.empty()) {
        std::vector<std::wstring> chosen;
        for (const std::wstring& name : programs) {
            if (lstrcmpiW(name.c_str(), Wide(options.only).c_str()) == 0)
                chosen.push_back(name);
        }
        if (chosen.empty()) {
            Print(L"Refused: no test program " + Wide(options.only) + L".exe in " + tests +
                  L".  Nothing was changed.");
            return kRefused;
        }
        programs = chosen;
    }
    if (programs.empty()) {
        Print(L"No test program (e2e_*.exe) in " + tests + L": the kit is incomplete.");
        return kFailed;
    }

    g_interrupt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    std::wstring savedAt;
    if (HasSavedState(savedAt)) {
        Print(L"An earlier run was interrupted (its saved state was made " + savedAt +
              L"): putting back what it saved first.");
        const PutBack back = RestoreState(LeftoversFolder(results));
        if (back == PutBack::otherUser || back == PutBack::untrusted)
            return kRefused;
        if (back != PutBack::done)
            return kPutBackFailed;
    }
    // An empty section, or one of comments only, is the host suite's too.
    if (HostConfigured() && !options.evenIfHostConfigured) {
        Print(L"Refused: WIN.INI has a [Tallowmere] section, so the host suite is set up on this machine,");
        Print(L"and the tests would rewrite its settings.  Nothing was changed.  To run anyway (the section");
        Print(L"is saved and put back): run-tests.cmd /change-this-machine /even-if-host-configured");
        return kRefused;
    }
    const std::vector<std::wstring> problems = SaveProblems();
    if (!problems.empty()) {
        for (const std::wstring& problem : problems)
            Print(L"Refused: " + problem);
        Print(L"Nothing was changed.");
        return kRefused;
    }

    // Windows ends a console program 5 s after its window is closed, and
    // sends no logoff or shutdown event to one that loads user32 (the
    // runner does, for wsprintf and CharLowerBuff): the putting back can
    // then be cut short, and only the next run finishes it.
    Print(L"Keep this window open and stay signed in until the last line: closing it, signing out or");
    Print(L"shutting down during the run leaves things to put back, which the next run does first.");
    if (!SaveState())
        return kRefused;
    Print(std::wstring(L"Saved what the tests change in HKLM\\") + kStateKey + L"; put back at the end.");
    if (Interrupted())
        return EndInterrupted();

    if (!PrepareResults(results))
        return RestoreState() == PutBack::done ? kFailed : kPutBackFailed;
    ClearStageVariables();
    const bool useJob = NestedJobsWork();
    if (!useJob)
        Print(L"This Windows (before 8) puts no job object in another: a test program that hangs is"
              L" stopped alone, and what it started ends with it.");

    Tally tally;
    std::vector<std::wstring> failures;
    std::vector<std::wstring> counts;  // each program's own
    int number = 0;
    for (const std::wstring& name : programs) {
        Print(L"");
        Print(L"== " + name + L" (" + std::to_wstring(++number) + L" of " + std::to_wstring(programs.size()) + L")");
        const ULONGLONG start = GetTickCount64();
        const Started started = RunTestProgram(tests, name, results + L"\\" + name + L".xml", g_interrupt, useJob);
        if (started.interrupted)
            return EndInterrupted();
        const ProgramResult result = Judge(started.run);
        Print(L"-- " + name + L": exit code " + std::to_wstring(started.run.exitCode) + L", " +
              std::to_wstring((GetTickCount64() - start) / 1000) + L" s, " +
              (started.run.listed ? std::to_wstring(started.run.listed->size()) : std::wstring(L"?")) +
              L" cases listed");
        Report(result, started.run.program, tally, failures);
        counts.push_back(L"  " + Wide(ProgramLine(started.run.program, result)));
        if (Interrupted())
            return EndInterrupted();
    }

    Print(L"");
    const PutBack back = RestoreState();
    Print(L"Results: " + results + L"\\<program>.xml");
    Print(L"Cases per program:");
    for (const std::wstring& line : counts)
        Print(line);
    for (const std::wstring& line : failures)
        Print(line);
    if (back != PutBack::done) {
        Print(L"FAILED: not everything the tests changed could be put back (see above)");
        ++tally.failed;
    }
    Print(Wide(ClosingLine(tally)));
    return back != PutBack::done ? kPutBackFailed : ExitCode(tally);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8(argv[i]));
    const Options options = ParseOptions(arguments);
    if (!options.error.empty()) {
        Print(Wide(options.error));
        Print(L"");
        PrintText(kUsage);
        return kRefused;
    }
    if (options.usage) {
        PrintText(kUsage);
        return kPassed;
    }
    return Run(options);
}
