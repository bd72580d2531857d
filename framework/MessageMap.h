// Message maps in the manner of WTL: a short table inside the class that
// becomes its ProcessWindowMessage override.  Each entry tests one message
// and calls one member; a handler that wants the default processing calls
// SetMsgHandled(false).  Messages no entry takes go to the base class's map.
//
//   BEGIN_MSG_MAP(CLauncherDlg, CDialog)
//       MSG_WM_SYSCOMMAND(OnSysCommand)      // void OnSysCommand(UINT nID, LPARAM lParam)
//       MSG_WM_PAINT(OnPaint)                // void OnPaint()
//       MSG_WM_QUERYDRAGICON(OnQueryDragIcon)// HCURSOR OnQueryDragIcon()
//       ON_BN_CLICKED(IDOK, OnBnClickedOk)   // void OnBnClickedOk()
//   END_MSG_MAP()
#pragma once

#define BEGIN_MSG_MAP(theClass, baseClass)                                      \
protected:                                                                      \
    bool ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,          \
                              INT_PTR& lResult) override                        \
    {                                                                           \
        using MapBase = baseClass;

#define MSG_WM_SYSCOMMAND(func)                                                 \
        if (uMsg == WM_SYSCOMMAND) {                                            \
            SetMsgHandled(true);                                                \
            func(static_cast<UINT>(wParam), lParam);                            \
            lResult = 0;                                                        \
            if (IsMsgHandled())                                                 \
                return true;                                                    \
        }

#define MSG_WM_PAINT(func)                                                      \
        if (uMsg == WM_PAINT) {                                                 \
            SetMsgHandled(true);                                                \
            func();                                                             \
            lResult = 0;                                                        \
            if (IsMsgHandled())                                                 \
                return true;                                                    \
        }

#define MSG_WM_QUERYDRAGICON(func)                                              \
        if (uMsg == WM_QUERYDRAGICON) {                                         \
            SetMsgHandled(true);                                                \
            lResult = reinterpret_cast<INT_PTR>(func());                        \
            if (IsMsgHandled())                                                 \
                return true;                                                    \
        }

#define ON_BN_CLICKED(id, func)                                                 \
        if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)                        \
            && HIWORD(wParam) == BN_CLICKED) {                                  \
            SetMsgHandled(true);                                                \
            func();                                                             \
            lResult = 0;                                                        \
            if (IsMsgHandled())                                                 \
                return true;                                                    \
        }

#define END_MSG_MAP()                                                           \
        return MapBase::ProcessWindowMessage(uMsg, wParam, lParam, lResult);    \
    }
