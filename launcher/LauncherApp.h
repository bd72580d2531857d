// The launcher's application object.
#pragma once

#include "App.h"

class CLauncherApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
