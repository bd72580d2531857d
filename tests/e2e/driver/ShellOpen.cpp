#include "ShellOpen.h"

#include <windows.h>

#include <algorithm>

#include "Files.h"
#include "Platform.h"
#include "Wait.h"

namespace e2e {

namespace {

void SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    const char* const rootName = root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\";
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        Fail(std::string("cannot create ") + rootName + key);
    const LSTATUS status =
        RegSetValueExA(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS)
        Fail(std::string("cannot set ") + rootName + key);
}

// The ProgId of the user's choice for the scheme, from `choiceKey`
// (UserChoice; Windows 11 has kept it in UserChoiceLatest as well).
std::string ChosenProgId(const std::string& scheme, const char* choiceKey)
{
    const std::string key = "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" +
                            scheme + "\\" + choiceKey;
    char progId[256];
    DWORD size = sizeof progId;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "ProgId", RRF_RT_REG_SZ, nullptr, progId,
                     &size) != ERROR_SUCCESS)
        return "";
    return progId;
}

// The scheme's "open" command on Windows, for the user alone.  The scheme's
// key also gets the values that mark it a URL scheme, which the per-user key
// would otherwise hide.
void RegisterOpenCommandForTheUser(const std::string& scheme, const std::string& command)
{
    SetString(HKEY_CURRENT_USER, "Software\\Classes\\" + scheme, "URL Protocol", "");
    for (const std::string& key : OpenCommandKeys(scheme))
        SetString(HKEY_CURRENT_USER, key + "\\shell\\open\\command", nullptr, command);
}

}  // namespace

std::vector<std::string> OpenCommandKeys(const std::string& scheme)
{
    std::vector<std::string> keys{"Software\\Classes\\" + scheme};
    for (const char* choiceKey : {"UserChoice", "UserChoiceLatest"}) {
        const std::string progId = ChosenProgId(scheme, choiceKey);
        const std::string key = "Software\\Classes\\" + progId;
        if (!progId.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

void RegisterOpenRecorder(const std::string& recorderProgram)
{
    const std::string command = "\"" + recorderProgram + "\" \"%1\"";
    for (const char* scheme : {"http", "https"}) {
        if (RunningUnderWine())
            SetString(HKEY_LOCAL_MACHINE,
                      std::string("Software\\Classes\\") + scheme + "\\shell\\open\\command",
                      nullptr, command);
        else
            RegisterOpenCommandForTheUser(scheme, command);
    }
    const std::string log = kOpenedLog;
    MakeFolders(log.substr(0, log.find_last_of('\\')));
}

void UnregisterScheme(const std::string& scheme)
{
    if (!RunningUnderWine()) {
        RegisterOpenCommandForTheUser(scheme, "\"C:\\e2e\\no such browser.exe\" \"%1\"");
        return;
    }
    const std::string key = "Software\\Classes\\" + scheme;
    const LSTATUS status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        Fail("cannot delete HKLM\\" + key);
}

std::vector<std::string> Opened()
{
    std::vector<std::string> lines;
    const std::string bytes = ReadBytes(kOpenedLog).value_or("");
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            Fail(std::string(kOpenedLog) + " ends in an unfinished line");
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void ClearOpened() { DeleteIfAny(kOpenedLog); }

}  // namespace e2e
