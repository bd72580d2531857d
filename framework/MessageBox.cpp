/*
 * Shows a message box even without an application object or main window, then with an empty
 * caption or no owner.
 */
#include "MessageBox.h"

#include "App.h"
#include "Dialog.h"

int AfxMessageBox(const char* text, UINT nType)
{
    CWinApp* app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    if ((nType & MB_ICONMASK) == 0)
        nType |= MB_ICONEXCLAMATION;
    const char* caption = app ? app->m_strAppName.c_str() : "";
    return MessageBoxA(owner, text, caption, nType);
}
