// The installer's main dialog: shows what the detection found and runs the
// action the user picks.  Everything it shows is decided by CInstaller
// (Installer.h); the dialog only puts it on the screen.
#pragma once

#include "Dialog.h"
#include "resource.h"
#include "actions/Installer.h"

class CInstallerDlg : public CDialog {
public:
    explicit CInstallerDlg(CDialog* pParent = nullptr);

    BOOL OnInitDialog() override;

    BEGIN_MSG_MAP(CInstallerDlg, CDialog)
        MSG_WM_SYSCOMMAND(OnSysCommand)
        MSG_WM_PAINT(OnPaint)
        MSG_WM_QUERYDRAGICON(OnQueryDragIcon)
        ON_BN_CLICKED(IDOK, OnInstall)
        ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    END_MSG_MAP()

private:
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnInstall();
    void OnRemove();

    void ShowDetection(const Detection& detection);
    void ShowOutcome(const ActionOutcome& outcome);

    HICON m_hIcon;
    CInstaller m_installer;
};
