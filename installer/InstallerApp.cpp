#include "InstallerApp.h"

#include "DllSearch.h"
#include "InstallerDlg.h"

CInstallerApp theApp;

// Shows the main dialog and ends the program when it closes: FALSE tells the
// framework that there is no message loop to run.
BOOL CInstallerApp::InitInstance()
{
    // The installer is run from download folders, where a planted DLL would
    // run with the administrator's rights: DLLs loaded by name come from the
    // system folder only.
    RestrictDllSearch();

    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    CInstallerDlg dlg;
    m_pMainWnd = &dlg;  // the actions' message boxes are owned by it
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
