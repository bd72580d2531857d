/*
 * Builds and examines paths purely as text, without looking at the disk.
 */
#include "HostPaths.h"

std::string CadrelIniPath(std::string_view dataDir, std::string_view userName)
{
    std::string path(dataDir);
    // No separator is added after dataDir, so it must end in one: "C:\D\" with user "ANN" gives
    // "C:\D\USERS\ANN\cadrel.ini".
    if (userName.empty())
        path += "WSTN";
    else
        (path += "USERS\\") += userName;
    return path + "\\cadrel.ini";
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
    // "C:x" is relative to the drive's current folder and fails here.
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
        const char drive = path[0];
        return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    }
    return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

std::string FolderOfModulePath(std::string_view path,
                               const std::function<bool(unsigned char)>& isLeadByte)
{
    // Walk forward character by character: only a backslash that starts a
    // character separates folders.
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        // A double-byte character's second byte can equal a backslash, so both bytes are skipped.
        if (isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (path[i] == '\\')
            last = i;
    }
    // The result carries no trailing backslash: "C:\A\b.exe" gives "C:\A", while "\b.exe" gives an
    // empty string.
    if (last == std::string_view::npos || last == 0)
        return {};
    return std::string(path.substr(0, last));
}
