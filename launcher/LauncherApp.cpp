#include "LauncherApp.h"

#include <commctrl.h>

#include "DllSearch.h"
#include "LauncherDlg.h"

CLauncherApp theApp;

// Shows the consent dialog and ends the program when it closes: FALSE tells
// the framework that there is no message loop to run.
BOOL CLauncherApp::InitInstance()
{
    // The host starts the launcher from its software folder, which more
    // people may write to than the system folder: DLLs loaded by name come
    // from the system folder only.
    RestrictDllSearch();
    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    CLauncherDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
