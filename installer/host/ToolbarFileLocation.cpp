#include "ToolbarFileLocation.h"

#include <vector>

#include "FileException.h"
#include "HostUserFiles.h"
#include "core/HostPaths.h"
#include "files/CodePage.h"
#include "files/ProfileValue.h"

std::string WinIniHostUser()
{
    char userName[256];
    GetProfileStringA("Tallowmere", "username", "", userName, sizeof userName);
    return userName;
}

std::string CadrelIniOf(const HostSettings& host) { return CadrelIniPath(host.dataDir, host.hostUser); }

// A run for every host user follows the document only where the host's
// folders hold it (HostUserFiles.h), and asks again at each use: a folder
// on the way may have been swapped for a junction since the last.
std::string ToolbarDocumentOf(const HostSettings& host)
{
    const std::string path = host.plannedDocument.empty() ? SettingsDocument(CadrelIniOf(host), host.swDir)
                                                          : host.plannedDocument;
    if (host.confined && DocumentRefusal(path, host.swDir, host.dataDir))
        throw CFileException(CFileException::badPath, ERROR_BAD_PATHNAME, path);
    return path;
}

bool IsToolbarShown(const HostSettings& host)
{
    const std::string cadrelIni = CadrelIniOf(host);
    const CSettingsFileRead settings(cadrelIni);
    return GetPrivateProfileIntA("Toolbar", "Visible", 0, cadrelIni.c_str()) != 0;
}

// The Path value is read whole: a path cut at the buffer's end would name
// another file, and the install would create a new document there.  Only a
// full path is taken; a relative one would be resolved against whatever
// folder the installer was started from, which the host never looks at.
// Nor is one of MAX_PATH characters or more: the ANSI file functions see
// no file of that name, and an install would create an empty document it
// could not read back, a state no later run gets past.
std::string SettingsDocument(const std::string& cadrelIni, const std::string& swDir)
{
    const CSettingsFileRead settings(cadrelIni);
    std::vector<char> value(256);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA("Toolbar", "Path", "", value.data(),
                                                 static_cast<DWORD>(value.size()), cadrelIni.c_str());
        if (n + 1 < value.size())
            break;
        value.resize(value.size() * 2);
    }
    const std::string path = ToolbarFilePath(value.data(), swDir);
    if (value[0] != '\0' && (!IsFullPath(path) || PathToWide(path).size() >= MAX_PATH))
        throw CFileException(CFileException::badPath, ERROR_BAD_PATHNAME, path);
    return path;
}
