// The installer's application object.
#pragma once

#include "App.h"

class CInstallerApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
