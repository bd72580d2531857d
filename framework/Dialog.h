// A modal dialog on a dialog template.  Mostly thin wrappers over Win32;
// behaviour lives in the virtual hooks (OnInitDialog, OnOK, OnCancel) and in
// the derived class's message map (MessageMap.h).
#pragma once

#include <windows.h>

#include "MessageMap.h"

class CDialog {
public:
    explicit CDialog(UINT nIDTemplate, CDialog* pParentWnd = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog; gives the EndDialog result, or -1 when the dialog
    // could not be created.
    INT_PTR DoModal();

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK();      // data exchange (none), then EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    void EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    void SetDlgItemText(int nID, const char* text) { ::SetDlgItemTextA(m_hWnd, nID, text); }
    void ShowItem(int nID, bool show) { ::ShowWindow(GetDlgItem(nID), show ? SW_SHOW : SW_HIDE); }
    void EnableItem(int nID, bool enable) { ::EnableWindow(GetDlgItem(nID), enable); }
    HMENU GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }
    bool IsIconic() const { return ::IsIconic(m_hWnd) != FALSE; }
    void SetIcon(HICON hIcon, BOOL bBigIcon)
    {
        ::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                       reinterpret_cast<LPARAM>(hIcon));
    }

    HWND m_hWnd = nullptr;

protected:
    // The message map; the base map handles WM_INITDIALOG and the IDOK and
    // IDCANCEL commands.  Returns whether the message was handled, with its
    // result in lResult.
    virtual bool ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      INT_PTR& lResult);
    void SetMsgHandled(bool handled) { m_bMsgHandled = handled; }
    bool IsMsgHandled() const { return m_bMsgHandled; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CDialog* m_pParentWnd;
    bool m_bMsgHandled = false;
};
