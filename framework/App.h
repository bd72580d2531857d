// The application object: one global instance per program, constructed
// before WinMain runs.  WinMain calls its InitInstance and ends the program
// when InitInstance returns; there is no message loop of our own, because
// both programs live inside one modal dialog.
#pragma once

#include <windows.h>

#include <string>

class CDialog;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The framework's own start-up; derived classes call it first.
    virtual BOOL InitInstance();
    // Called once InitInstance has returned; its result is the program's
    // exit code.
    virtual int ExitInstance() { return 0; }

    // Records the registry key name only; neither program keeps settings
    // in the registry.
    void SetRegistryKey(const char* key) { m_strRegistryKey = key; }

    HINSTANCE m_hInstance = nullptr;
    std::string m_strAppName;      // the program file's base name
    std::string m_strRegistryKey;
    CDialog* m_pMainWnd = nullptr; // owner of the message boxes
};

CWinApp* AfxGetApp();
