/*
 * Builds the host's file paths by plain concatenation and classifies paths by their first
 * characters, without asking the file system.
 */
#include "HostPaths.h"

std::string HostUserFolder(std::string_view dataDir, std::string_view userName)
{
    std::string path(dataDir);
    // "D:\Data\" gives "D:\Data\WSTN" without a name and "D:\Data\USERS\JS" for "JS".
    if (userName.empty())
        path += "WSTN";
    else
        (path += "USERS\\") += userName;
    return path;
}

std::string CadrelIniPath(std::string_view dataDir, std::string_view userName)
{
    return HostUserFolder(dataDir, userName) + "\\cadrel.ini";
}

std::string ToolbarFilePath(std::string_view pathValue, std::string_view swDir)
{
    if (!pathValue.empty())
        return std::string(pathValue);
    return std::string(swDir) + "CAToolbar.xml";
}

bool IsFullPath(std::string_view path)
{
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
        const char drive = path[0];
        return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    }
    // The third character must start a server name, so "\\" alone and three separators in a row
    // are refused.
    return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

std::string DriveOf(std::string_view path)
{
    if (path.size() < 2 || path[1] != ':')
        return {};
    const char drive = path[0];
    // Keeps the letter's case, and accepts "c:name" too, which IsFullPath refuses.
    if ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))
        return std::string(path.substr(0, 2));
    return {};
}

