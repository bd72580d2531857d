// "Yes" in the consent dialog: find the donation page address, keep it in
// the settings file, and hand it to the user's web browser.
#include "LauncherDlg.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "DonationAddress.h"

namespace {

// The settings file lives in the host's software folder.  SWDIR ends with a
// backslash, so the file name is appended as it stands; without SWDIR the
// bare name makes the profile functions use the Windows folder.
std::string SettingsPath()
{
    char swDir[256];
    GetProfileStringA("Tallowmere", "SWDIR", "", swDir, sizeof swDir);
    return std::string(swDir) + "KindHarb.ini";
}

// The stored address, read whole: a longer address written back cut would
// send every later donor to a broken page.
std::string ReadStoredAddress(const std::string& settingsPath)
{
    std::vector<char> buffer(256);
    for (;;) {
        DWORD got = GetPrivateProfileStringA("Settings", "Url", "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()),
                                             settingsPath.c_str());
        if (got < buffer.size() - 1)
            return std::string(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

void CLauncherDlg::OnBnClickedOk()
{
    const std::string settingsPath = SettingsPath();
    std::string address = ReadStoredAddress(settingsPath);
    if (address.empty())
        address = kBuiltInDonationAddress;

    // Written on every "Yes", so that a first run leaves the address where an
    // administrator can find and change it.
    WritePrivateProfileStringA("Settings", "Url", address.c_str(), settingsPath.c_str());

    // Only a web address goes to the shell; anything else falls back to the
    // built-in page and stays in the file for the administrator to see.
    const char* page = IsWebAddress(address) ? address.c_str() : kBuiltInDonationAddress;
    ShellExecuteA(nullptr, "open", page, nullptr, nullptr, SW_SHOWNORMAL);

    CDialog::OnOK();
}
