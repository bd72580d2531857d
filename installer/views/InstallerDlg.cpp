#include "InstallerDlg.h"

#include "AboutDlg.h"
#include "App.h"
#include "DialogHelpers.h"
#include "MessageBox.h"
#include "host/ToolbarFileLocation.h"

CInstallerDlg::CInstallerDlg(CDialog* pParent)
    : CDialog(IDD_INSTALLER_DIALOG, pParent),
      m_hIcon(LoadIconA(AfxGetApp()->m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME)))
{
}

BOOL CInstallerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AppendAboutMenuItem(*this, IDS_ABOUTBOX, IDM_ABOUTBOX);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The template shows Remove so that it can be laid out; only an
    // existing Kindharbour entry brings it back.
    ShowItem(IDC_REMOVE, false);
    // Opening the dialog already makes the host files writable that an
    // action would rewrite.
    ShowDetection(m_installer.DetectHost(true, WinIniHostUser()));
    return TRUE;  // the focus goes to the first enabled tab stop
}

void CInstallerDlg::OnSysCommand(UINT nID, LPARAM)
{
    if (IsAboutCommand(nID, IDM_ABOUTBOX)) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        SetMsgHandled(false);
    }
}

void CInstallerDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(*this, m_hIcon);
    else
        SetMsgHandled(false);
}

HCURSOR CInstallerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CInstallerDlg::ShowDetection(const Detection& detection)
{
    SetDlgItemText(IDC_NOTE, detection.note.c_str());
    if (!detection.systemInformation.empty())
        SetDlgItemText(IDC_SYSINFO, detection.systemInformation.c_str());
    if (!detection.showSystemInformation)
        ShowItem(IDC_SYSINFO, false);
    // The Kindharbour entry is there already: OK replaces it, Remove takes
    // it out.  Remove may be offered where an install is not.
    if (!detection.canInstall)
        EnableItem(IDOK, false);
    else if (detection.entry == Detection::Entry::there)
        SetDlgItemText(IDOK, "Re&place");
    if (detection.entry == Detection::Entry::there)
        ShowItem(IDC_REMOVE, true);
}

void CInstallerDlg::OnInstall() { ShowOutcome(m_installer.Install()); }

void CInstallerDlg::OnRemove() { ShowOutcome(m_installer.RemoveForUser()); }

// Every action ends with one message box and then the dialog, except a
// failure the user can put right: then the dialog stays for another try.
void CInstallerDlg::ShowOutcome(const ActionOutcome& outcome)
{
    AfxMessageBox(outcome.text.c_str(), outcome.stopIcon ? MB_OK | MB_ICONSTOP : MB_OK);
    if (outcome.end != ActionOutcome::End::retry)
        EndDialog(outcome.dialogResult);
}
