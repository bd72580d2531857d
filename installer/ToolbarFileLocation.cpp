// Where the Cadrelle toolbar application keeps a host user's settings and
// custom toolbar.  Read afresh at every call: nothing is cached.
#include <vector>

#include "CodePage.h"
#include "FileException.h"
#include "HostPaths.h"
#include "HostUserFiles.h"
#include "Installer.h"

std::string WinIniHostUser()
{
    char userName[256];
    GetProfileStringA("Tallowmere", "username", "", userName, sizeof userName);
    return userName;
}

std::string CInstaller::GetCadrelIniPath() const { return CadrelIniPath(m_strDataDir, m_strHostUser); }

// A run for every host user follows the document only where the host's
// folders hold it (HostUserFiles.h), and asks again at each use: a folder
// on the way may have been swapped for a junction since the last.
std::string CInstaller::GetToolbarFilePath() const
{
    const std::string path = SettingsDocument(GetCadrelIniPath());
    if (m_bConfined && DocumentRefusal(path, m_strSwDir, m_strDataDir))
        throw CFileException(CFileException::badPath, ERROR_BAD_PATHNAME, path);
    return path;
}

std::string CInstaller::HostUserDocument(const std::string& hostUser) const
{
    return SettingsDocument(CadrelIniPath(m_strDataDir, hostUser));
}

const char* CInstaller::HostUserDocumentRefusal(const std::string& document) const
{
    return DocumentRefusal(document, m_strSwDir, m_strDataDir);
}

bool CInstaller::IsToolbarShown() const
{
    return GetPrivateProfileIntA("Toolbar", "Visible", 0, GetCadrelIniPath().c_str()) != 0;
}

// The Path value is read whole: a path cut at the buffer's end would name
// another file, and the install would create a new document there.  Only a
// full path is taken; a relative one would be resolved against whatever
// folder the installer was started from, which the host never looks at.
// Nor is one of MAX_PATH characters or more: the ANSI file functions see
// no file of that name, and an install would create an empty document it
// could not read back, a state no later run gets past.
std::string CInstaller::SettingsDocument(const std::string& cadrelIni) const
{
    std::vector<char> value(256);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA("Toolbar", "Path", "", value.data(),
                                                 static_cast<DWORD>(value.size()), cadrelIni.c_str());
        if (n + 1 < value.size())
            break;
        value.resize(value.size() * 2);
    }
    const std::string path = ToolbarFilePath(value.data(), m_strSwDir);
    if (value[0] != '\0' && (!IsFullPath(path) || PathToWide(path).size() >= MAX_PATH))
        throw CFileException(CFileException::badPath, ERROR_BAD_PATHNAME, path);
    return path;
}
