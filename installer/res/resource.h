// Resource ids of KindharbourAddon.
#pragma once

#define IDC_REMOVE              3
// Windows uses the low four bits of WM_SYSCOMMAND ids itself, so they stay zero here: 0x0010, not
// 0x0011.
#define IDM_ABOUTBOX            0x0010
#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_INSTALLER_DIALOG    102
#define IDR_MAINFRAME           128
#define IDC_INTRO               1000
#define IDC_NOTE                1001
#define IDC_SYSINFO             1002
