#include "ShellOpen.h"

#include <windows.h>

#include "Files.h"
#include "Wait.h"

namespace e2e {

void RegisterOpenRecorder(const std::string& recorderProgram)
{
    const std::string command = "\"" + recorderProgram + "\" \"%1\"";
    for (const char* scheme : {"http", "https"}) {
        const std::string key = std::string("Software\\Classes\\") + scheme + "\\shell\\open\\command";
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &hKey, nullptr) != ERROR_SUCCESS)
            Fail("cannot create HKLM\\" + key);
        const LSTATUS status =
            RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
        RegCloseKey(hKey);
        if (status != ERROR_SUCCESS)
            Fail("cannot set HKLM\\" + key);
    }
    const std::string log = kOpenedLog;
    MakeFolders(log.substr(0, log.find_last_of('\\')));
}

void UnregisterScheme(const std::string& scheme)
{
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
