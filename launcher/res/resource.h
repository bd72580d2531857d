// Resource ids of KindHarb.
#pragma once

// Low four bits stay clear: Windows uses them itself in WM_SYSCOMMAND.
#define IDM_ABOUTBOX            0x0010
#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_LAUNCHER_DIALOG     102
#define IDS_PAGE_NOT_OPENED     103
#define IDR_MAINFRAME           128
#define IDB_LOGO                131
// May equal IDB_LOGO, since control and bitmap ids never meet.
#define IDC_LOGO                131
