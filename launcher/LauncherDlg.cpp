/*
 * Gives the consent dialog its icons and About menu item, and leaves the system commands and
 * painting it has no special case for to default processing.
 */
#include "LauncherDlg.h"

#include "AboutDlg.h"
#include "App.h"
#include "DialogHelpers.h"

CLauncherDlg::CLauncherDlg(CDialog* pParent)
    : CDialog(IDD_LAUNCHER_DIALOG, pParent),
      m_hIcon(LoadIconA(AfxGetApp()->m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

BOOL CLauncherDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AppendAboutMenuItem(*this, IDS_ABOUTBOX, IDM_ABOUTBOX);
    // TRUE sets the large icon, FALSE the small one; both share one handle.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;  // the focus goes to the first tab stop, "Yes"
}

void CLauncherDlg::OnSysCommand(UINT nID, LPARAM)
{
    if (IsAboutCommand(nID, IDM_ABOUTBOX)) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        // Without this, moving and closing from the system menu would stop working.
        SetMsgHandled(false);
    }
}

void CLauncherDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(*this, m_hIcon);
    else
        SetMsgHandled(false);
}

HCURSOR CLauncherDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
