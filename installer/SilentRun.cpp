#include "SilentRun.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "ExitCodes.h"
#include "File.h"
#include "FileRules.h"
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
// one already has, the program is ending: the action must not begin.  A
// run for several host users begins once, before its first change.
void BeginAction()
{
    static bool begun = false;
    if (begun)
        return;
    if (!runbreak::BeginAction())
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    begun = true;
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

// How a command ended for one host user: the exit code and its meaning.
struct Result {
    int code;
    const char* meaning;
};

Result Ended(int code, const char* meaning) { return {code, meaning}; }

// The dialog would have disabled OK: with no host that takes the add-on,
// that is its own code; with one, the note names what stands in the way.
Result Blocked(const Detection& detection)
{
    if (!detection.hostFound)
        return Ended(exitcode::kNoSupportedHost, msg::kEndNoSupportedHost);
    return Ended(exitcode::kFailed, msg::kEndFailed);
}

// OK, or "Re&place" when the entry is there: the same action.  A failure
// the dialog would let the user retry is a failure here: nobody is there to
// put its cause right.
Result Install(CRunLog& log, CInstaller& installer, const Detection& detection,
               InstallSteps steps = {})
{
    if (!detection.canInstall)
        return Blocked(detection);
    BeginAction();
    const ActionOutcome outcome = installer.Install(steps);
    ShowOutcome(log, outcome);
    if (outcome.end == ActionOutcome::End::succeeded)
        return Ended(exitcode::kSuccess, msg::kEndInstalled);
    return Ended(exitcode::kFailed, msg::kEndFailed);
}

// Remove, when the dialog would have offered it.  Where there is no entry
// the run succeeds, whatever else an install would lack (the browser, the
// display settings): with no host product that could hold one, it has
// nothing to do; with one, a launcher an unfinished install left goes too.
// Where the detection could not look for the entry, the run fails.
Result Remove(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    if (!detection.entryPresent && !detection.hostFound) {
        log.Event("message", msg::kNothingToRemove);
        return Ended(exitcode::kSuccess, msg::kEndNothingToRemove);
    }
    if (!detection.entryPresent && !detection.entryAbsent)
        return Ended(exitcode::kFailed, msg::kEndFailed);
    BeginAction();
    if (!detection.entryPresent) {
        const ActionOutcome outcome = installer.RemoveLauncherLeftBehind();
        ShowOutcome(log, outcome);
        if (outcome.end != ActionOutcome::End::succeeded)
            return Ended(exitcode::kFailed, msg::kEndFailed);
        return Ended(exitcode::kSuccess,
                     outcome.changedFiles.empty() ? msg::kEndNothingToRemove : msg::kEndRemoved);
    }
    const ActionOutcome outcome = installer.Remove();
    ShowOutcome(log, outcome);
    if (outcome.end == ActionOutcome::End::succeeded)
        return Ended(exitcode::kSuccess, msg::kEndRemoved);
    return Ended(exitcode::kFailed, msg::kEndFailed);
}

// The question a deployment tool asks: is the add-on there and working
// (the button or menu item, the launcher it starts, a toolbar shown), and if not, would
// /install put it there?  Where /install would fail, so does the answer,
// with the message /install would end with.
Result Status(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    try {
        if (detection.entryPresent && installer.IsComplete())
            return Ended(exitcode::kSuccess, msg::kEndInstalled);
    } catch (const CFileException& e) {
        log.Event("message", FileErrorOutcome(e).text);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    if (!detection.canInstall)
        return Blocked(detection);
    if (const std::optional<ActionOutcome> refusal = installer.CheckInstall()) {
        log.Event("message", refusal->text);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    return Ended(exitcode::kNotInstalled, msg::kEndNotInstalled);
}

// ---------------------------------------------------------------------------
// /allusers: the command for every host user of the workstation in turn.
// Each user gets an installer and a detection of its own, exactly as the
// plain command gets for the user WIN.INI names; nothing one user's run
// found is taken for another's, except what the run did itself: the
// launcher and the picture copied, and the documents it has dealt with.

// A host user: the workstation settings, or a folder under DATADIR\USERS.
struct HostUser {
    std::wstring folder;  // as the log names it: WSTN, or USERS\ and the name
    std::string name;     // for the settings path; empty: WSTN
    const char* refusal = nullptr;  // why the folder is no user the run works for
};

// A name under USERS that the run may append to DATADIR\USERS\ and work
// in: a folder of its own, not a link to another one, and a name that
// every ANSI file function reads as this folder.  Windows drops dots and
// blanks at the end of a name and reads ".." as the parent, so such names
// would lead to another folder (another user's, or DATADIR itself).
const char* Refusal(const WIN32_FIND_DATAW& found, std::string& name)
{
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return msg::kUserReparsePoint;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return msg::kUserNotAFolder;
    const std::wstring_view wide = found.cFileName;
    if (wide.empty() || wide.find(L"..") != std::wstring_view::npos || wide.back() == L'.' ||
        wide.back() == L' ' || wide.find_first_of(L"\\/:*?\"<>|") != std::wstring_view::npos)
        return msg::kUserNameReadAsAnother;
    name = PathFromWide(std::wstring(wide));
    if (PathToWide(name) != wide)
        return msg::kUserNameNotInCodePage;
    return nullptr;
}

// WSTN first, then the folders under USERS in the order of their names.
// A listing that fails for another reason than that USERS is not there
// throws CFileException: which users there are cannot be told.
std::vector<HostUser> HostUsers(const std::string& dataDir)
{
    std::vector<HostUser> users{{L"WSTN", "", nullptr}};
    const std::string usersFolder = dataDir + "USERS";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(PathToWide(usersFolder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (filerules::MeansNoFile(error))
            return users;
        CFileException::ThrowOsError(static_cast<LONG>(error), usersFolder);
    }
    std::vector<HostUser> folders;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        HostUser user;
        user.folder = L"USERS\\" + name;
        user.refusal = Refusal(found, user.name);
        folders.push_back(std::move(user));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        CFileException::ThrowOsError(static_cast<LONG>(error), usersFolder);
    std::sort(folders.begin(), folders.end(),
              [](const HostUser& a, const HostUser& b) { return a.folder < b.folder; });
    users.insert(users.end(), folders.begin(), folders.end());
    return users;
}

// The user's toolbar document, or empty where the settings name none the
// installer can use (the detection has said why).
std::string DocumentOf(const CInstaller& installer)
{
    try {
        return installer.ToolbarDocument();
    } catch (const CFileException&) {
        return {};
    }
}

// Two users share a document where its full paths are the same but for
// letter case.
std::wstring DocumentKey(const std::string& document)
{
    std::wstring path = PathToWide(document);
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            break;
        if (n < full.size()) {
            path.assign(full.data(), n);
            break;
        }
        full.resize(n + 1);
    }
    if (!path.empty())
        CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// The user's line: the settings folder, the document, the outcome.
void LogUser(CRunLog& log, const HostUser& user, const std::string& document, std::string_view outcome)
{
    std::wstring text = user.folder;
    if (!document.empty())
        text += L", " + PathToWide(document);
    text += L": " + PathToWide(std::string(outcome));
    log.Event("user", text);
}

// Every host user's custom toolbar gets the button.  A document several
// users share is given it by the first of them; the others' install only
// shows their toolbar (Visible).  The launcher and the picture are copied
// by the first install that comes that far.
int InstallForAllUsers(CRunLog& log, const std::vector<HostUser>& users)
{
    bool failed = false;
    bool filesCopied = false;
    std::vector<std::wstring> documentsDone;
    for (const HostUser& user : users) {
        if (user.refusal) {
            LogUser(log, user, "", user.refusal);
            failed = true;
            continue;
        }
        CInstaller installer;
        const Detection detection = installer.DetectHost(true, user.name);
        log.Event("note", detection.note);
        const std::string document = DocumentOf(installer);
        const std::wstring key = document.empty() ? std::wstring() : DocumentKey(document);
        InstallSteps steps;
        steps.copyFiles = !filesCopied;
        steps.placeButton = key.empty() ||
                            std::find(documentsDone.begin(), documentsDone.end(), key) == documentsDone.end();
        const Result result = Install(log, installer, detection, steps);
        LogUser(log, user, document, result.meaning);
        if (result.code != exitcode::kSuccess) {
            failed = true;
            continue;
        }
        filesCopied = true;
        if (!key.empty())
            documentsDone.push_back(key);
    }
    if (failed)
        return End(log, exitcode::kFailed, msg::kEndFailed);
    return End(log, exitcode::kSuccess, msg::kEndInstalled);
}

// Every host user's button goes; a document several users share is dealt
// with by the first of them, and where that deleted it, the others'
// toolbars are hidden as that user's was.  The launcher and its settings
// go last, once no user's button is left: while any user failed, buttons
// that start it may be there, and the next run takes it.
int RemoveForAllUsers(CRunLog& log, CInstaller& workstation, const std::vector<HostUser>& users)
{
    bool failed = false;
    bool removed = false;
    std::vector<std::pair<std::wstring, bool>> documentsDone;  // and whether deleted
    for (const HostUser& user : users) {
        if (user.refusal) {
            LogUser(log, user, "", user.refusal);
            failed = true;
            continue;
        }
        CInstaller installer;
        const Detection detection = installer.DetectHost(true, user.name);
        log.Event("note", detection.note);
        const std::string document = DocumentOf(installer);
        const std::wstring key = document.empty() ? std::wstring() : DocumentKey(document);
        const auto done = std::find_if(documentsDone.begin(), documentsDone.end(),
                                       [&](const auto& entry) { return entry.first == key; });
        if (!key.empty() && done != documentsDone.end()) {
            if (done->second) {
                BeginAction();
                const ActionOutcome outcome = installer.HideToolbar();
                ShowOutcome(log, outcome);
                if (outcome.end != ActionOutcome::End::succeeded) {
                    LogUser(log, user, document, msg::kEndFailed);
                    failed = true;
                    continue;
                }
            }
            LogUser(log, user, document, msg::kEndRemoved);
            continue;
        }
        if (!detection.entryPresent && !detection.entryAbsent) {
            LogUser(log, user, document, msg::kEndFailed);
            failed = true;
            continue;
        }
        if (!detection.entryPresent) {
            LogUser(log, user, document, msg::kEndNothingToRemove);
            continue;
        }
        BeginAction();
        const ActionOutcome outcome = installer.Remove(false);
        ShowOutcome(log, outcome);
        if (outcome.end != ActionOutcome::End::succeeded) {
            LogUser(log, user, document, msg::kEndFailed);
            failed = true;
            continue;
        }
        removed = true;
        bool deleted = false;
        try {
            deleted = !CFile::Exists(document);
        } catch (const CFileException&) {
            // Not known: the other users' toolbars stay as they are.
        }
        documentsDone.emplace_back(key, deleted);
        LogUser(log, user, document, msg::kEndRemoved);
    }
    if (failed)
        return End(log, exitcode::kFailed, msg::kEndFailed);

    BeginAction();
    const ActionOutcome outcome =
        removed ? workstation.RemoveLauncher() : workstation.RemoveLauncherLeftBehind();
    if (!outcome.text.empty() || outcome.end != ActionOutcome::End::succeeded)
        ShowOutcome(log, outcome);
    else
        for (const std::string& file : outcome.changedFiles)
            log.Event("changed", file);
    if (outcome.end != ActionOutcome::End::succeeded)
        return End(log, exitcode::kFailed, msg::kEndFailed);
    if (removed || !outcome.changedFiles.empty())
        return End(log, exitcode::kSuccess, msg::kEndRemoved);
    return End(log, exitcode::kSuccess, msg::kEndNothingToRemove);
}

// 0 only where every user has the button (and the launcher is there), 10
// where any lacks it and none would fail, 1603 where any cannot be told or
// would fail.
int StatusForAllUsers(CRunLog& log, const std::vector<HostUser>& users)
{
    bool failed = false;
    bool lacking = false;
    for (const HostUser& user : users) {
        if (user.refusal) {
            LogUser(log, user, "", user.refusal);
            failed = true;
            continue;
        }
        CInstaller installer;
        const Detection detection = installer.DetectHost(false, user.name);
        log.Event("note", detection.note);
        const Result result = Status(log, installer, detection);
        LogUser(log, user, DocumentOf(installer), result.meaning);
        if (result.code == exitcode::kNotInstalled)
            lacking = true;
        else if (result.code != exitcode::kSuccess)
            failed = true;
    }
    if (failed)
        return End(log, exitcode::kFailed, msg::kEndFailed);
    if (lacking)
        return End(log, exitcode::kNotInstalled, msg::kEndNotInstalled);
    return End(log, exitcode::kSuccess, msg::kEndInstalled);
}

// On the toolbar route, each host user in turn; on the menu route the
// item is the workstation's, and where the detection stopped before any
// user's files, the plain command says what stands in the way: both run as
// without /allusers.
std::optional<int> RunForAllUsers(CRunLog& log, Command command)
{
    CInstaller workstation;
    const Detection detection = workstation.DetectHost(false, "");
    if (!detection.toolbarRoute)
        return std::nullopt;
    if (detection.showSystemInformation && !detection.systemInformation.empty())
        log.Event("system information", detection.systemInformation);
    std::vector<HostUser> users;
    try {
        users = HostUsers(workstation.DataDir());
    } catch (const CFileException& e) {
        log.Event("message", FileErrorOutcome(e).text);
        return End(log, exitcode::kFailed, msg::kEndFailed);
    }
    switch (command) {
    case Command::install: return InstallForAllUsers(log, users);
    case Command::remove: return RemoveForAllUsers(log, workstation, users);
    default: return StatusForAllUsers(log, users);
    }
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

    if (commandLine.allUsers)
        if (const std::optional<int> exitCode = RunForAllUsers(log, commandLine.command))
            return *exitCode;

    // /status looks only: not even the attributes the dialog clears.
    CInstaller installer;
    const Detection detection =
        installer.DetectHost(commandLine.command != Command::status, WinIniHostUser());
    ShowDetection(log, detection);
    Result result{};
    switch (commandLine.command) {
    case Command::install: result = Install(log, installer, detection); break;
    case Command::remove: result = Remove(log, installer, detection); break;
    default: result = Status(log, installer, detection); break;
    }
    return End(log, result.code, result.meaning);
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
