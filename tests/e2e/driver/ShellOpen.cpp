#include "ShellOpen.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>

#include "Files.h"
#include "Platform.h"
#include "UrlChoice.h"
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

// The scheme's "open" command on Windows, for the user alone.  The scheme's
// key also gets the values that mark it a URL scheme, which the per-user key
// would otherwise hide.
void RegisterOpenCommandForTheUser(const std::string& scheme, const std::string& command)
{
    SetString(HKEY_CURRENT_USER, "Software\\Classes\\" + scheme, "URL Protocol", "");
    for (const std::string& key : OpenCommandKeys(scheme))
        SetString(HKEY_CURRENT_USER, key + "\\shell\\open\\command", nullptr, command);
}

// Opens a test address as the programs under test do, and says what went
// wrong when it did not reach the stand-in; empty when it did.
std::string StandInProblem()
{
    const std::string address = kStandInCheckAddress;
    ClearOpened();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExA(&info) != FALSE;
    const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!opened)
        return "the shell could not open the test address " + address + " (error " + std::to_string(error) +
               "): the browser's stand-in is not registered where the shell looks";
    // The stand-in has written its line once it has ended; a shell that
    // hands the address to a running program gives no process to wait for.
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, 60000);
        CloseHandle(info.hProcess);
    }
    const auto reached = [&] {
        const std::vector<std::string> lines = Opened();
        return std::find(lines.begin(), lines.end(), address) != lines.end();
    };
    if (!PollUntil(reached, Duration{20000}))
        return "the test address " + address +
               " did not reach the browser's stand-in although the shell opened it: another program (a real "
               "browser?) has the scheme here; see tests/e2e/README.md on UserChoice";
    ClearOpened();
    return "";
}

}  // namespace

std::vector<std::string> OpenCommandKeys(const std::string& scheme)
{
    std::vector<std::string> keys{"Software\\Classes\\" + scheme};
    const std::wstring progId =
        ChosenProgId(HKEY_CURRENT_USER, kUrlAssociations, std::wstring(scheme.begin(), scheme.end()));
    // ProgIds are ASCII names; one that is not could not be written back
    // through the narrow functions, and is left alone.
    std::string narrow;
    for (const wchar_t c : progId)
        narrow += c < 0x80 ? static_cast<char>(c) : '\0';
    const std::string key = "Software\\Classes\\" + narrow;
    if (!narrow.empty() && narrow.find('\0') == std::string::npos &&
        std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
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
    // Once per test program: where the stand-in is not reached, every case
    // that relies on it fails here with the reason, instead of opening a
    // real browser once per case.
    static const std::string problem = StandInProblem();
    if (!problem.empty())
        Fail(problem);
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
