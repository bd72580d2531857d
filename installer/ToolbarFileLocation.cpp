// Where the Cadrelle toolbar application keeps the user's settings and
// custom toolbar.  Read afresh at every call: nothing is cached.
#include "HostPaths.h"
#include "Installer.h"

std::string CInstaller::GetCadrelIniPath() const
{
    char userName[256];
    GetProfileStringA("Tallowmere", "username", "", userName, sizeof userName);
    return CadrelIniPath(m_strDataDir, userName);
}

std::string CInstaller::GetToolbarFilePath() const
{
    char path[256];
    GetPrivateProfileStringA("Toolbar", "Path", "", path, sizeof path, GetCadrelIniPath().c_str());
    return ToolbarFilePath(path, m_strSwDir);
}
