#include "LauncherApp.h"

#include <commctrl.h>

#include "LauncherDlg.h"

CLauncherApp theApp;

// Shows the consent dialog and ends the program when it closes: FALSE tells
// the framework that there is no message loop to run.
BOOL CLauncherApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    CLauncherDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
