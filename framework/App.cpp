#include "App.h"

namespace {
CWinApp* g_app = nullptr;

// "C:\Folder\KindharbourAddon.exe" gives "KindharbourAddon".
std::string ModuleBaseName(HINSTANCE instance)
{
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(instance, path, sizeof path);
    std::string name(path, n < sizeof path ? n : 0);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}
}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_hInstance = instance;
    // No string resource names the programs, so the message boxes carry
    // the program file's name as their caption.
    app->m_strAppName = ModuleBaseName(instance);
    app->InitInstance();
    return app->ExitInstance();
}
