#include "InstallerDlg.h"

#include "AboutDlg.h"
#include "App.h"
#include "DialogHelpers.h"
#include "File.h"
#include "MessageBox.h"

CInstallerDlg::CInstallerDlg(CDialog* pParent)
    : CDialog(IDD_INSTALLER_DIALOG, pParent),
      m_hIcon(LoadIconA(AfxGetApp()->m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_bUnicodeToolbar(false)
{
}

BOOL CInstallerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bUnicodeToolbar = false;
    AppendAboutMenuItem(*this, IDS_ABOUTBOX, IDM_ABOUTBOX);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The template shows Remove so that it can be laid out; only an
    // existing Kindharbour entry brings it back.
    ShowItem(IDC_REMOVE, false);
    DetectHost();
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

// For the situations in which neither the product nor its version can be
// shown.
void CInstallerDlg::DisableActions()
{
    ShowItem(IDC_SYSINFO, false);
    EnableItem(IDOK, false);
}

// The Kindharbour entry is there already: OK replaces it, Remove takes it out.
void CInstallerDlg::OfferReplace()
{
    SetDlgItemText(IDOK, "Re&place");
    ShowItem(IDC_REMOVE, true);
}

// Every action ends with one message box and then the dialog.
void CInstallerDlg::Finish(const std::string& text, int nResult)
{
    AfxMessageBox(text.c_str());
    EndDialog(nResult);
}

void CInstallerDlg::ReportFileError(const CFileException& e)
{
    Finish(e.GetErrorMessage().substr(0, 1023), IDCANCEL);
}

// Without its settings file the launcher falls back to the built-in
// donation page and writes a fresh file on its first "Yes".
void CInstallerDlg::DeleteLauncherSettings()
{
    const std::string settings = m_strSwDir + "KindHarb.ini";
    if (CFile::Exists(settings))
        CFile::Remove(settings);
}
