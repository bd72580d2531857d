// The installer's application object.  Without arguments it shows the main
// dialog; with the command line's options it runs without any window
// (SilentRun.h).  Either way it first takes the session's run lock
// (RunLock.h).
#pragma once

#include "App.h"

class CInstallerApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override { return m_nExitCode; }

private:
    int RunDialog();

    int m_nExitCode = 0;
};
