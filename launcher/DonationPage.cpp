// "Yes" in the consent dialog: find the donation page address, keep it in
// the settings file, and hand it to the user's web browser.
#include "LauncherDlg.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App.h"
#include "DonationAddress.h"
#include "MessageBox.h"
#include "PageNotOpenedReason.h"
#include "SystemError.h"
#include "resource.h"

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

// The stored address, read whole up to kMaxStoredAddressLength characters:
// a longer address written back cut would send every later donor to a
// broken page.  Nothing when it is longer.
std::optional<std::string> ReadStoredAddress(const std::string& settingsPath)
{
    constexpr size_t kLargest = kMaxStoredAddressLength + 2;  // the value, its NUL, one to spare
    std::vector<char> buffer(256);
    for (;;) {
        const DWORD got = GetPrivateProfileStringA("Settings", "Url", "", buffer.data(),
                                                   static_cast<DWORD>(buffer.size()),
                                                   settingsPath.c_str());
        // A value that fills the buffer up to its NUL may have been cut.
        if (got < buffer.size() - 1)
            return std::string(buffer.data(), got);
        if (buffer.size() == kLargest)
            return std::nullopt;
        buffer.resize(std::min(buffer.size() * 2, kLargest));
    }
}

// Hands the address to the program registered for its scheme; false, with
// the system's error, when there is none or it cannot be started (never
// 0, see PageNotOpenedReason).  The shell's own error window is left out:
// ours gives the reason.  The program ends right after, so the shell
// finishes its work before it returns.
bool OpenPage(const char* page, DWORD& error)
{
    // The shell may use COM to find the program, and asks its callers for
    // an apartment-threaded one without OLE 1 DDE.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = page;
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    const bool opened = ShellExecuteExA(&info) != FALSE;
    error = opened ? 0
                   : PageNotOpenedReason(GetLastError(),
                                         reinterpret_cast<std::uintptr_t>(info.hInstApp));
    if (SUCCEEDED(com))
        CoUninitialize();
    return opened;
}

void ShowPageNotOpened(DWORD error)
{
    char text[256];
    if (LoadStringA(AfxGetApp()->m_hInstance, IDS_PAGE_NOT_OPENED, text, sizeof text) <= 0)
        text[0] = '\0';
    AfxMessageBox((text + SystemErrorLine(error)).c_str());
}

}  // namespace

void CLauncherDlg::OnBnClickedOk()
{
    const std::string settingsPath = SettingsPath();
    const std::optional<std::string> stored = ReadStoredAddress(settingsPath);

    // Written on every "Yes", so that a first run leaves the address where an
    // administrator can find and change it.  An address too long to read
    // whole stays in the file as it is.
    std::string address;
    if (stored) {
        address = stored->empty() ? std::string(kBuiltInDonationAddress) : *stored;
        WritePrivateProfileStringA("Settings", "Url", address.c_str(), settingsPath.c_str());
    }

    // Only a plain web address goes to the shell; anything else falls back
    // to the built-in page and stays in the file for the administrator to
    // see.
    const char* page = IsOpenableAddress(address) ? address.c_str() : kBuiltInDonationAddress;
    DWORD error = 0;
    if (!OpenPage(page, error))
        ShowPageNotOpened(error);

    CDialog::OnOK();
}
