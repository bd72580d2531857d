#include "SilentRun.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "Installer.h"
#include "Messages.h"
#include "RunBreak.h"
#include "RunLock.h"
#include "RunLog.h"
#include "SystemError.h"

namespace {

using cmdline::Command;

std::string UserName()
{
    char name[257];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? name : "";
}

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? name : "";
}

int End(CRunLog& log, int exitCode, const char* meaning)
{
    log.Event("exit", msg::RunEnded(exitCode, meaning));
    return exitCode;
}

// Nobody watches a run with options, so nothing may wait for an answer:
// no box of the system for a drive without a medium or a failed open, no
// crash box, and none of the C runtime's: an abort (the release build's
// terminate handler, or any other) would show "abnormal program
// termination" in a box.  A run that ends that way ends as failed.
[[noreturn]] void EndAsFailed()
{
    TerminateProcess(GetCurrentProcess(), exitcode::kFailed);
    for (;;)
        Sleep(INFINITE);
}

void ShowNoWindowWhatever()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::set_terminate(EndAsFailed);
    _set_error_mode(_OUT_TO_STDERR);
    std::signal(SIGABRT, [](int) { EndAsFailed(); });
}

// From here on, Ctrl+C and a closing console no longer stop the run.  When
// one already has, the program is ending: the action must not begin.
void BeginAction()
{
    if (!runbreak::BeginAction())
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// An exception that no part of the run expected (out of memory): the
// action may have changed files it can no longer name.
int EndUnexpectedly(CRunLog& log, const char* what)
{
    try {
        log.Event("error", msg::UnexpectedError(what));
        return End(log, exitcode::kFailed, msg::kEndFailed);
    } catch (...) {
        return exitcode::kFailed;  // the log could not say it
    }
}

// What the dialog shows when it opens: the product and version line, when
// it is not hidden, and the note.
void ShowDetection(CRunLog& log, const Detection& detection)
{
    if (detection.showSystemInformation && !detection.systemInformation.empty())
        log.Event("system information", detection.systemInformation);
    log.Event("note", detection.note);
}

// What the action changed, each file once, and its message box.
void ShowOutcome(CRunLog& log, const ActionOutcome& outcome)
{
    std::vector<std::string> logged;
    for (const std::string& file : outcome.changedFiles) {
        if (std::find(logged.begin(), logged.end(), file) != logged.end())
            continue;
        logged.push_back(file);
        log.Event("changed", file);
    }
    log.Event("message", outcome.text);
}

// The dialog would have disabled OK: with no host that takes the add-on,
// that is its own code; with one, the note names what stands in the way.
int EndBlocked(CRunLog& log, const Detection& detection)
{
    if (!detection.hostFound)
        return End(log, exitcode::kNoSupportedHost, msg::kEndNoSupportedHost);
    return End(log, exitcode::kFailed, msg::kEndFailed);
}

// OK, or "Re&place" when the entry is there: the same action.  A failure
// the dialog would let the user retry is a failure here: nobody is there to
// put its cause right.
int Install(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    if (!detection.canInstall)
        return EndBlocked(log, detection);
    BeginAction();
    const ActionOutcome outcome = installer.Install();
    ShowOutcome(log, outcome);
    if (outcome.end == ActionOutcome::End::succeeded)
        return End(log, exitcode::kSuccess, msg::kEndInstalled);
    return End(log, exitcode::kFailed, msg::kEndFailed);
}

// Remove, when the dialog would have offered it.  Where there is no entry
// the run succeeds, whatever else an install would lack (the browser, the
// display settings): with no host product that could hold one, it has
// nothing to do; with one, a launcher an unfinished install left goes too.
// Where the detection could not look for the entry, the run fails.
int Remove(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    if (!detection.entryPresent && !detection.hostFound) {
        log.Event("message", msg::kNothingToRemove);
        return End(log, exitcode::kSuccess, msg::kEndNothingToRemove);
    }
    if (!detection.entryPresent && !detection.entryAbsent)
        return End(log, exitcode::kFailed, msg::kEndFailed);
    BeginAction();
    if (!detection.entryPresent) {
        const ActionOutcome outcome = installer.RemoveLauncherLeftBehind();
        ShowOutcome(log, outcome);
        if (outcome.end != ActionOutcome::End::succeeded)
            return End(log, exitcode::kFailed, msg::kEndFailed);
        return End(log, exitcode::kSuccess,
                   outcome.changedFiles.empty() ? msg::kEndNothingToRemove : msg::kEndRemoved);
    }
    const ActionOutcome outcome = installer.Remove();
    ShowOutcome(log, outcome);
    if (outcome.end == ActionOutcome::End::succeeded)
        return End(log, exitcode::kSuccess, msg::kEndRemoved);
    return End(log, exitcode::kFailed, msg::kEndFailed);
}

// The question a deployment tool asks: is the add-on there and working
// (the button or menu item, and the launcher it starts), and if not, would
// /install put it there?  Where /install would fail, so does the answer,
// with the message /install would end with.
int Status(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    try {
        if (detection.entryPresent && installer.HasLauncher())
            return End(log, exitcode::kSuccess, msg::kEndInstalled);
    } catch (const CFileException& e) {
        log.Event("message", FileErrorOutcome(e).text);
        return End(log, exitcode::kFailed, msg::kEndFailed);
    }
    if (!detection.canInstall)
        return EndBlocked(log, detection);
    if (const std::optional<ActionOutcome> refusal = installer.CheckInstall()) {
        log.Event("message", refusal->text);
        return End(log, exitcode::kFailed, msg::kEndFailed);
    }
    return End(log, exitcode::kNotInstalled, msg::kEndNotInstalled);
}

int Run(const cmdline::CommandLine& commandLine, CRunLog& log, CRunLock& lock)
{
    if (commandLine.command == Command::usage) {
        log.Print(msg::Usage());
        return exitcode::kSuccess;
    }
    if (commandLine.command == Command::invalid) {
        log.Print(commandLine.error + "\r\n\r\n" + msg::Usage());
        return exitcode::kInvalidCommandLine;
    }

    if (!commandLine.logFile.empty()) {
        DWORD error = 0;
        if (!log.OpenFile(commandLine.logFile, error)) {
            log.Print(msg::LogNotOpened(commandLine.logFile, SystemErrorLine(error)) + "\r\n");
            return exitcode::kLogNotOpened;
        }
    }

    // The lock is taken before the first line is written, and held until
    // the run has ended.
    const bool ours = lock.Acquire();
    log.Event("start", msg::RunStarted(cmdline::CommandName(commandLine.command), UserName(),
                                       ComputerName()));
    if (!ours)
        return End(log, exitcode::kAnotherRun, msg::kEndAnotherRun);

    // /status looks only: not even the attributes the dialog clears.
    CInstaller installer;
    const Detection detection = installer.DetectHost(commandLine.command != Command::status);
    ShowDetection(log, detection);
    switch (commandLine.command) {
    case Command::install: return Install(log, installer, detection);
    case Command::remove: return Remove(log, installer, detection);
    default: return Status(log, installer, detection);
    }
}

}  // namespace

int RunCommandLine(const cmdline::CommandLine& commandLine)
{
    ShowNoWindowWhatever();
    runbreak::Watch();
    CRunLog log;
    CRunLock lock;  // held until the last line is written, whatever happens
    try {
        return Run(commandLine, log, lock);
    } catch (const std::exception& e) {
        return EndUnexpectedly(log, e.what());
    } catch (...) {
        return EndUnexpectedly(log, "unknown exception");
    }
}
