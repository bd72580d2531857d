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

#include "File.h"
#include "FileRules.h"
#include "RunBreak.h"
#include "RunLock.h"
#include "RunLog.h"
#include "SystemError.h"
#include "actions/Installer.h"
#include "core/AllUsersPlan.h"
#include "core/ExitCodes.h"
#include "core/HostPaths.h"
#include "core/Messages.h"
#include "files/CodePage.h"
#include "files/FileErrorOutcome.h"
#include "host/FolderHolds.h"
#include "host/HostUserFiles.h"
#include "host/ToolbarFileLocation.h"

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

std::string Narrow(const std::wstring& name) { return PathFromWide(name); }

// How a command ended for one host user: the exit code and its meaning.
struct Result {
    int code;
    const char* meaning;
};

Result Ended(int code, const char* meaning) { return {code, meaning}; }

// The dialog would have disabled OK: with no host that takes the add-on,
// that is its own code; with one, the note names what stands in the way,
// and it is the run's message too: every failed run says why on its
// message line, whatever else it logged.
Result Blocked(CRunLog& log, const Detection& detection)
{
    if (!detection.hostFound)
        return Ended(exitcode::kNoSupportedHost, msg::kEndNoSupportedHost);
    log.Event("message", detection.note);
    return Ended(exitcode::kFailed, msg::kEndFailed);
}

// OK, or "Re&place" when the entry is there: the same action.  A failure
// the dialog would let the user retry is a failure here: nobody is there to
// put its cause right.
Result Install(CRunLog& log, CInstaller& installer, const Detection& detection,
               InstallSteps steps = {})
{
    if (!detection.canInstall)
        return Blocked(log, detection);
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
// nothing to do; with one, a launcher an unfinished install left goes too,
// unless another host user's button may start it.  Where the detection
// could not look for the entry, the run fails.
Result Remove(CRunLog& log, CInstaller& installer, const Detection& detection)
{
    if (detection.entry != Detection::Entry::there && !detection.hostFound) {
        log.Event("message", msg::kNothingToRemove);
        return Ended(exitcode::kSuccess, msg::kEndNothingToRemove);
    }
    if (detection.entry == Detection::Entry::couldNotLook) {
        log.Event("message", detection.note);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    if (detection.entry == Detection::Entry::notThere) {
        bool mayBeInUse = false;
        try {
            mayBeInUse = detection.toolbarRoute && installer.HasLauncher() &&
                         installer.OtherHostUserMayHaveButton();
        } catch (const CFileException&) {
            // RemoveLauncherLeftBehind looks again and reports it.
        }
        BeginAction();
        const ActionOutcome outcome = installer.RemoveLauncherLeftBehind(mayBeInUse);
        ShowOutcome(log, outcome);
        if (outcome.end != ActionOutcome::End::succeeded)
            return Ended(exitcode::kFailed, msg::kEndFailed);
        return Ended(exitcode::kSuccess,
                     outcome.changedFiles.empty() ? msg::kEndNothingToRemove : msg::kEndRemoved);
    }
    BeginAction();
    const ActionOutcome outcome = installer.RemoveForUser();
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
        if (detection.entry == Detection::Entry::there && installer.IsComplete())
            return Ended(exitcode::kSuccess, msg::kEndInstalled);
    } catch (const CFileException& e) {
        log.Event("message", FileErrorOutcome(e).text);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    if (!detection.canInstall)
        return Blocked(log, detection);
    if (const std::optional<ActionOutcome> refusal = installer.CheckInstall()) {
        log.Event("message", refusal->text);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    return Ended(exitcode::kNotInstalled, msg::kEndNotInstalled);
}

// ---------------------------------------------------------------------------
// /allusers: the command for every host user of the workstation in turn,
// as the plan (AllUsersPlan.h) lays it out.  Each user gets an installer
// and a detection of its own, exactly as the plain command gets for the
// user WIN.INI names; nothing one user's run found is taken for another's,
// except what the run did itself: the launcher and the picture copied, and
// the documents it has dealt with.  The run works as SYSTEM on settings
// each user may write, so a user's document is followed only where the
// host's folders hold it.

using allusers::Outcome;

// The user's toolbar document as their settings name it, or empty where
// they name none the installer can use (the detection says why).
std::string DocumentOf(const CInstaller& workstation, const allusers::HostUser& user)
{
    try {
        return workstation.HostUserDocument(Narrow(user.name));
    } catch (const CFileException&) {
        return {};
    }
}

// A user's document as their settings name it now, whether the run may
// follow it, and which file it is; `path` gets it as the settings spell it.
// A document the run may not follow is looked at no further.  One that is
// not there is created by an install only where the user's own files
// belong (MayCreateDocument): elsewhere an install, and the /status that
// foretells it, refuse the user.  The user's cadrel.ini, which an install
// and a remove write, is followed only where it is the user's alone.
allusers::UserDocument LookAtDocument(const CInstaller& workstation, Command command,
                                      const allusers::HostUser& user, std::string& path)
{
    allusers::UserDocument document;
    path = user.refusal ? std::string() : DocumentOf(workstation, user);
    if (path.empty())
        return document;
    const std::string name = Narrow(user.name);
    document.refusal = SettingsRefusal(CadrelIniPath(workstation.DataDir(), name),
                                       workstation.SwDir(), workstation.DataDir());
    if (!document.refusal)
        document.refusal = workstation.HostUserDocumentRefusal(path);
    document.fullPath = FullPath(path);
    if (!document.refusal)
        document.identity = IdentityOf(path);
    const std::wstring userFolder = FullPath(HostUserFolder(workstation.DataDir(), name));
    const std::wstring defaultDocument = FullPath(workstation.SwDir() + "CAToolbar.xml");
    if (!document.refusal && !document.identity && command != Command::remove &&
        !allusers::MayCreateDocument(document.fullPath, userFolder, defaultDocument))
        document.refusal = msg::kMissingDocumentOutsideUserFolder;
    return document;
}

// Before the first change: each user's document.
std::vector<allusers::UserDocument> LookAtDocuments(const CInstaller& workstation, Command command,
                                                    const std::vector<allusers::HostUser>& users,
                                                    std::vector<std::string>& paths)
{
    std::vector<allusers::UserDocument> documents;
    for (const allusers::HostUser& user : users) {
        paths.emplace_back();
        documents.push_back(LookAtDocument(workstation, command, user, paths.back()));
    }
    return documents;
}

// The user's line: the settings folder, the document, the outcome.
void LogUser(CRunLog& log, const allusers::HostUser& user, const std::string& document,
             std::string_view outcome)
{
    std::wstring text = user.folder;
    if (!document.empty())
        text += L", " + PathToWide(document);
    text += L": " + PathToWide(std::string(outcome));
    log.Event("user", text);
}

Outcome OutcomeOf(const Result& result)
{
    if (result.code == exitcode::kNotInstalled)
        return Outcome::lacking;
    if (result.code != exitcode::kSuccess)
        return Outcome::failed;
    return result.meaning == std::string_view(msg::kEndNothingToRemove) ? Outcome::nothing
                                                                        : Outcome::done;
}

// What the run has done so far for the users of each shared document.
struct GroupState {
    bool done = false;    // installed, or the button taken out, by a user of the group
    bool failed = false;  // the group's remove failed: its document is as it was
    bool deleted = false; // the remove deleted the document
};

struct AllUsersRun {
    cmdline::Command command;
    CRunLog& log;
    const CInstaller& workstation;
    std::vector<allusers::Turn> turns;
    std::vector<std::string> documents;  // as the settings name them, per turn
    std::vector<allusers::UserDocument> planned;  // what the plan found, per turn
    std::vector<GroupState> groups;
    std::string dataDir;
    bool filesCopied = false;
    CFolderHolds* holds = nullptr;  // the current turn's
};

// Holds the folders of turn `i`'s user: their own folder (cadrel.ini's) and
// the one of the document the plan found.  Why the turn must not go on, or
// null; a folder that cannot be held is logged with the system's reason.
const char* HoldUserFolders(AllUsersRun& run, std::size_t i)
{
    const allusers::Turn& turn = run.turns[i];
    const std::string& swDir = run.workstation.SwDir();
    try {
        if (!run.holds->Hold(HostUserFolder(run.dataDir, Narrow(turn.user.name)), true, swDir, run.dataDir))
            return msg::kUserReparsePoint;
        if (!run.documents[i].empty() && !run.holds->Hold(run.documents[i], false, swDir, run.dataDir))
            return msg::kDocumentBehindReparsePoint;
    } catch (const CFileException& e) {
        run.log.Event("message", FileErrorOutcome(e).text);
        return msg::kEndFailed;
    }
    return nullptr;
}

// Whether the user of turn `i` still names the document the plan found
// for them: the plan grouped users by it, and a turn that acted on
// another would take the wrong users' toolbars with it.
bool StillPlanned(const AllUsersRun& run, std::size_t i)
{
    std::string path;
    const allusers::UserDocument now = LookAtDocument(run.workstation, run.command, run.turns[i].user, path);
    return !now.refusal && allusers::SameDocument(run.planned[i], now);
}

// A document several users share is given the button by the first of
// them that comes that far; the others' install only shows their toolbar
// (Visible).  The launcher and the picture are copied once.
Result InstallTurn(AllUsersRun& run, CInstaller& installer, const Detection& detection,
                   const allusers::Turn& turn)
{
    GroupState& group = run.groups[turn.group];
    InstallSteps steps;
    steps.copyFiles = !run.filesCopied;
    steps.placeButton = !group.done;
    const Result result = Install(run.log, installer, detection, steps);
    if (result.code == exitcode::kSuccess)
        run.filesCopied = group.done = true;
    return result;
}

// The first user of a shared document takes the button out for all: where
// that deletes the document, every other user's toolbar is hidden first,
// in the same step.  The others then only see to their own Visible; where
// the first user's remove failed, the document is as it was and they are
// not done either.
Result RemoveTurn(AllUsersRun& run, CInstaller& installer, const Detection& detection,
                  const allusers::Turn& turn)
{
    GroupState& group = run.groups[turn.group];
    if (group.failed)
        return Ended(exitcode::kFailed, msg::kEndFailed);
    if (group.done) {
        if (group.deleted) {
            BeginAction();
            const ActionOutcome outcome = installer.HideToolbar();
            ShowOutcome(run.log, outcome);
            if (outcome.end != ActionOutcome::End::succeeded)
                return Ended(exitcode::kFailed, msg::kEndFailed);
        }
        return Ended(exitcode::kSuccess, msg::kEndRemoved);
    }
    if (detection.entry == Detection::Entry::couldNotLook) {
        group.failed = !turn.sharers.empty();
        run.log.Event("message", detection.note);
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    if (detection.entry == Detection::Entry::notThere)
        return Ended(exitcode::kSuccess, msg::kEndNothingToRemove);
    // A sharer who names another document by now must not be hidden with
    // this one: the group's remove waits for the next run's plan.
    std::vector<std::string> sharers;
    for (std::size_t other : turn.sharers) {
        // Their cadrel.ini is written in this step: its folder is held too.
        const char* refusal = nullptr;
        try {
            if (!run.holds->Hold(HostUserFolder(run.dataDir, Narrow(run.turns[other].user.name)), true,
                                 run.workstation.SwDir(), run.dataDir))
                refusal = msg::kUserReparsePoint;
        } catch (const CFileException& e) {
            run.log.Event("message", FileErrorOutcome(e).text);
            refusal = msg::kEndFailed;
        }
        if (refusal) {
            group.failed = true;
            return Ended(exitcode::kFailed, msg::kEndFailed);
        }
        if (!StillPlanned(run, other)) {
            const std::string cadrelIni = CadrelIniPath(run.dataDir, Narrow(run.turns[other].user.name));
            run.log.Event("message", msg::DocumentChanged(cadrelIni));
            group.failed = true;
            return Ended(exitcode::kFailed, msg::kEndFailed);
        }
        sharers.push_back(CadrelIniPath(run.dataDir, Narrow(run.turns[other].user.name)));
    }
    installer.ShareDocumentWith(std::move(sharers));
    BeginAction();
    const ActionOutcome outcome = installer.Remove(false);
    ShowOutcome(run.log, outcome);
    if (outcome.end != ActionOutcome::End::succeeded) {
        group.failed = true;
        return Ended(exitcode::kFailed, msg::kEndFailed);
    }
    group.done = true;
    const std::string& document = run.documents[&turn - run.turns.data()];
    try {
        group.deleted = !CFile::Exists(document);
    } catch (const CFileException&) {
        // Not known: the other users' toolbars stay as they are.
    }
    return Ended(exitcode::kSuccess, msg::kEndRemoved);
}

// The launcher and its settings go last, once no user's button is left:
// while any user failed, buttons that start it may be there, and the next
// run takes it.
bool RemoveLauncherAtTheEnd(CRunLog& log, CInstaller& workstation, std::vector<Outcome>& outcomes)
{
    if (!allusers::LauncherMayGo(outcomes))
        return false;
    const bool removed = std::find(outcomes.begin(), outcomes.end(), Outcome::done) != outcomes.end();
    BeginAction();
    const ActionOutcome outcome =
        removed ? workstation.RemoveLauncher() : workstation.RemoveLauncherLeftBehind();
    if (!outcome.text.empty() || outcome.end != ActionOutcome::End::succeeded)
        ShowOutcome(log, outcome);
    else
        for (const std::string& file : outcome.changedFiles)
            log.Event("changed", file);
    if (outcome.end != ActionOutcome::End::succeeded)
        outcomes.push_back(Outcome::failed);
    return !outcome.changedFiles.empty();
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
    AllUsersRun run{command, log, workstation, {}, {}, {}, {}, workstation.DataDir()};
    try {
        std::vector<allusers::HostUser> users = allusers::HostUsers(ListHostUsers(run.dataDir));
        run.planned = LookAtDocuments(workstation, command, users, run.documents);
        run.turns = allusers::MakePlan(std::move(users), run.planned);
    } catch (const CFileException& e) {
        log.Event("message", FileErrorOutcome(e).text);
        return End(log, exitcode::kFailed, msg::kEndFailed);
    }
    run.groups.resize(run.turns.size());

    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < run.turns.size(); ++i) {
        const allusers::Turn& turn = run.turns[i];
        if (turn.user.refusal) {
            LogUser(log, turn.user, run.documents[i], turn.user.refusal);
            outcomes.push_back(turn.user.noUser ? Outcome::nothing : Outcome::failed);
            continue;
        }
        // The folders of the user's files are held for the turn: judged by
        // their handles now (the user's folder may have been swapped for a
        // link since the listing, during an earlier user's turn), and kept
        // from being swapped until the turn ends.
        CFolderHolds holds;
        run.holds = &holds;
        if (const char* refusal = HoldUserFolders(run, i)) {
            if (command == Command::remove && turn.first && !turn.sharers.empty())
                run.groups[turn.group].failed = true;
            LogUser(log, turn.user, run.documents[i], refusal);
            outcomes.push_back(Outcome::failed);
            continue;
        }
        // The turn does what the plan says, on the document it found.
        if (!StillPlanned(run, i)) {
            if (command == Command::remove && turn.first && !turn.sharers.empty())
                run.groups[turn.group].failed = true;
            log.Event("message", msg::DocumentChanged(CadrelIniPath(run.dataDir, Narrow(turn.user.name))));
            LogUser(log, turn.user, run.documents[i], msg::kEndFailed);
            outcomes.push_back(Outcome::failed);
            continue;
        }
        // /status looks only: not even the attributes the dialog clears.
        CInstaller installer;
        installer.ConfineDocuments();
        installer.PinDocument(run.documents[i]);
        const Detection user = installer.DetectHost(command != Command::status, Narrow(turn.user.name));
        log.Event("note", user.note);
        Result result{};
        switch (command) {
        case Command::install: result = InstallTurn(run, installer, user, turn); break;
        case Command::remove: result = RemoveTurn(run, installer, user, turn); break;
        default: result = Status(log, installer, user); break;
        }
        LogUser(log, turn.user, run.documents[i], result.meaning);
        outcomes.push_back(OutcomeOf(result));
    }
    const bool launcherDeleted =
        command == Command::remove && RemoveLauncherAtTheEnd(log, workstation, outcomes);
    const allusers::Ending ending = allusers::RunEnding(command, outcomes, launcherDeleted);
    return End(log, ending.code, ending.meaning);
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
    log.Event("start", msg::RunStarted(cmdline::OptionsGiven(commandLine), UserName(),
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
