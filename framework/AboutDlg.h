// The About box of either program: dialog template 100 (IDD_ABOUTBOX) of the
// program's own resources.  Its OK button ends it through the standard OK
// processing.
#pragma once

#include "Dialog.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    CAboutDlg() : CDialog(IDD) {}
};
