#include "InstallerApp.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "DllSearch.h"
#include "InstallerDlg.h"
#include "MessageBox.h"
#include "RunLock.h"
#include "SilentRun.h"
#include "core/CommandLine.h"
#include "core/ExitCodes.h"
#include "core/Messages.h"

CInstallerApp theApp;

namespace {

// The arguments as the C runtime split them (quotes, backslashes), in the
// ANSI code page, without the program's name.
std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; i < __argc; ++i)
        arguments.emplace_back(__argv[i]);
    return arguments;
}

}  // namespace

// Runs the dialog or the command line and ends the program: FALSE tells the
// framework that there is no message loop to run, and ExitInstance gives
// the run's exit code.
BOOL CInstallerApp::InitInstance()
{
    // The installer is run from download folders, where a planted DLL would
    // run with the administrator's rights: DLLs loaded by name come from the
    // system folder only.
    RestrictDllSearch();

    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    const cmdline::CommandLine commandLine = cmdline::ParseCommandLine(Arguments());
    if (commandLine.command == cmdline::Command::dialog)
        m_nExitCode = RunDialog();
    else
        m_nExitCode = RunCommandLine(commandLine);
    return FALSE;
}

// The dialog as it always was, once no other run is under way.
int CInstallerApp::RunDialog()
{
    CRunLock lock;
    if (!lock.Acquire()) {
        AfxMessageBox(msg::kAlreadyRunning);
        return exitcode::kAnotherRun;
    }
    CInstallerDlg dlg;
    m_pMainWnd = &dlg;  // the actions' message boxes are owned by it
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return exitcode::kSuccess;
}
