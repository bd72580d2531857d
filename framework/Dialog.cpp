#include "Dialog.h"

#include "App.h"
#include "FileException.h"
#include "MessageBox.h"

CDialog::CDialog(UINT nIDTemplate, CDialog* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // A late message must never reach a destroyed object.
    if (m_hWnd) {
        SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
        DestroyWindow(m_hWnd);
    }
}

INT_PTR CDialog::DoModal()
{
    // Without a parent of its own a dialog is owned by the main window, so
    // that an About box is modal over it rather than beside it.
    CDialog* owner = m_pParentWnd ? m_pParentWnd : AfxGetApp()->m_pMainWnd;
    HWND parent = owner && owner != this ? owner->m_hWnd : nullptr;
    return DialogBoxParamA(AfxGetApp()->m_hInstance, MAKEINTRESOURCEA(m_nIDTemplate),
                           parent, DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM, INT_PTR& lResult)
{
    if (uMsg == WM_INITDIALOG) {
        lResult = OnInitDialog();
        return true;
    }
    if (uMsg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return true;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    return false;
}

// These messages give their result as the dialog procedure's return value;
// all others through DWLP_MSGRESULT.
static bool ReturnsResultDirectly(UINT uMsg)
{
    switch (uMsg) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return true;
    default:
        return false;
    }
}

INT_PTR CDialog::Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    INT_PTR lResult = 0;
    // No C++ exception may unwind through user32.  A file error that a
    // handler did not catch itself is reported with a stop icon, and the
    // dialog goes on, as the framework's command handling does.
    try {
        if (!ProcessWindowMessage(uMsg, wParam, lParam, lResult))
            return FALSE;
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage().c_str(), MB_OK | MB_ICONSTOP);
        return TRUE;
    } catch (...) {
        AfxMessageBox("Command failed.", MB_OK | MB_ICONSTOP);
        return TRUE;
    }
    if (ReturnsResultDirectly(uMsg))
        return lResult;
    SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
        dialog->m_hWnd = hWnd;
    }
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hWnd, DWLP_USER));
    if (!dialog)
        return FALSE;  // WM_SETFONT and friends arrive before WM_INITDIALOG
    INT_PTR result = dialog->Dispatch(uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        SetWindowLongPtrA(hWnd, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
    }
    return result;
}
