/*
 * Extends a dialog's system menu and paints its minimised icon, both through the window handle, so
 * the window must already exist.
 */
#include "DialogHelpers.h"

#include "App.h"

void AppendAboutMenuItem(CDialog& dialog, UINT nStringId, UINT nCommand)
{
    HMENU menu = dialog.GetSystemMenu(FALSE);
    if (!menu)
        return;
    char text[256];
    // Loaded before anything is appended, so that a missing string leaves no stray separator in
    // the menu.
    if (LoadStringA(AfxGetApp()->m_hInstance, nStringId, text, sizeof text) <= 0)
        return;
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, nCommand, text);
}

void PaintMinimisedIcon(CDialog& dialog, HICON hIcon)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog.m_hWnd, &ps);
    SendMessageA(dialog.m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(dialog.m_hWnd, &rect);
    // A client width of 37 and an icon width of 32 give (37 - 32 + 1) / 2 = 3.
    const int x = CentredOrigin(rect.right - rect.left, cxIcon);
    const int y = CentredOrigin(rect.bottom - rect.top, cyIcon);
    DrawIcon(dc, x, y, hIcon);
    EndPaint(dialog.m_hWnd, &ps);
}
