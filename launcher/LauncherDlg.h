// The consent dialog: explains that the donation happens on an outside
// website and asks whether to go on.  "Yes" opens the donation page
// (DonationPage.cpp); "No", Esc and the close box end it with nothing done.
#pragma once

#include "Dialog.h"
#include "resource.h"

class CLauncherDlg : public CDialog {
public:
    explicit CLauncherDlg(CDialog* pParent = nullptr);

    BOOL OnInitDialog() override;

    BEGIN_MSG_MAP(CLauncherDlg, CDialog)
        MSG_WM_SYSCOMMAND(OnSysCommand)
        MSG_WM_PAINT(OnPaint)
        MSG_WM_QUERYDRAGICON(OnQueryDragIcon)
        ON_BN_CLICKED(IDOK, OnBnClickedOk)
    END_MSG_MAP()

private:
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedOk();

    // Shared, loaded from the program's resources: never destroyed here.
    HICON m_hIcon;
};
