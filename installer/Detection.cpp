// What the main dialog finds when it opens: which host product is installed,
// in which version, where its files are, and whether the Kindharbour button
// or menu item is there already.  Everything it has to say goes into the
// note; the only change on disk is the clearing of the read-only and hidden
// attributes of a host file that an action would rewrite.
#include <cstdlib>

#include "File.h"
#include "InstallerDlg.h"
#include "Messages.h"
#include "VersionResource.h"
#include "VersionRules.h"

namespace {

// WIN.INI [Tallowmere]; values longer than 255 characters are cut.
std::string ReadTallowmereKey(const char* key)
{
    char value[256];
    GetProfileStringA("Tallowmere", key, "", value, sizeof value);
    return value;
}

struct HostProgram {
    const char* file;
    const char* product;
};

// Tried in this order; the first that exists decides.
const HostProgram kHostPrograms[] = {
    {"cadrelle.exe", "Tessaly Desktop"},
    {"cadrel.exe", "Cadrelle"},
    {"tmlogon.exe", "Tallowmere"},
    {"tallowmere.exe", "TDTallowmereOnly"},
};

}  // namespace

void CInstallerDlg::DetectHost()
{
    m_strSwDir = ReadTallowmereKey("SWDIR");
    if (m_strSwDir.empty()) {
        SetNote(msg::NoProductInstalled());
        ShowItem(IDC_SYSINFO, false);
        EnableItem(IDOK, false);
        return;
    }

    std::string exePath;
    for (const HostProgram& program : kHostPrograms) {
        exePath = m_strSwDir + program.file;
        if (CFile::Exists(exePath)) {
            m_strProduct = program.product;
            break;
        }
    }
    if (m_strProduct == "TDTallowmereOnly") {
        SetNote(msg::TerminalOnlySuite());
        ShowItem(IDC_SYSINFO, false);
        EnableItem(IDOK, false);
        return;
    }
    if (m_strProduct.empty()) {
        SetNote(msg::NoProductFile());
        DisableActions();
        return;
    }

    // The version decides the route: an old cadrel.exe is the terminal
    // application on its own, judged by its product version from here on.
    VersionResource resource;
    std::optional<std::string> version;
    if (resource.Load(exePath)) {
        if (m_strProduct != "Tallowmere") {
            version = resource.Query("FileVersion");
            if (version && m_strProduct == "Cadrelle" && IsTerminalCadrel(*version))
                m_strProduct = "Tallowmere";
        }
        if (m_strProduct == "Tallowmere")
            version = resource.Query("ProductVersion");
    }
    // A resource without the value asked for tells no version either.
    if (!version) {
        SetNote(msg::UnknownVersion(m_strProduct, exePath));
        DisableActions();
        return;
    }
    SetDlgItemText(IDC_SYSINFO, msg::SystemInformation(m_strProduct, *version).c_str());

    if (m_strProduct == "Tallowmere" && !IsSupportedTerminalVersion(*version)) {
        SetNote(msg::TerminalTooOld(*version));
        DisableActions();
        return;
    }

    m_strDataDir = ReadTallowmereKey("DATADIR");
    if (m_strDataDir.empty()) {
        SetNote(msg::NoDataDir());
        EnableItem(IDOK, false);
        return;
    }

    if (m_strProduct == "Tallowmere")
        DetectMenuRoute();
    else
        DetectToolbarRoute();
}

void CInstallerDlg::DetectMenuRoute()
{
    m_strDisplayIni = m_strDataDir + "WSTN\\dvtedisp.ini";
    if (!CFile::Exists(m_strDisplayIni)) {
        SetNote(msg::UnableToFind(m_strDisplayIni));
        EnableItem(IDOK, false);
        return;
    }
    // Made writable now, so that the action can rewrite it later.
    if (!CFile::MakeWritable(m_strDisplayIni)) {
        SetNote(msg::AttributesLocked(m_strDisplayIni));
        EnableItem(IDOK, false);
        return;
    }

    // The menu route asks for Internet Explorer on the workstation; its
    // path serves nothing else.
    const char* programFiles = std::getenv("ProgramFiles");
    if (!programFiles || !*programFiles) {
        SetNote(msg::NoProgramFiles());
        EnableItem(IDOK, false);
        return;
    }
    const std::string browserPath = std::string(programFiles) + "\\Internet Explorer\\iexplore.exe";
    if (!CFile::Exists(browserPath)) {
        SetNote(msg::UnableToFind(browserPath));
        EnableItem(IDOK, false);
        return;
    }

    if (HasCompanionsEntry()) {
        SetNote(msg::MenuItemPresent());
        OfferReplace();
    } else {
        SetNote(msg::ReadyToInstall(m_strProduct));
    }
}

void CInstallerDlg::DetectToolbarRoute()
{
    const std::string path = GetToolbarFilePath();
    if (!CFile::Exists(path)) {
        // The install action creates the document.
        SetNote(msg::ReadyToInstall(m_strProduct));
        return;
    }

    toolbar::Text text;
    try {
        switch (ReadToolbarDocument(path, ReadMode::detection, text)) {
        case ReadResult::attributesLocked:
            SetNote(msg::AttributesLocked(path));
            EnableItem(IDOK, false);
            return;
        case ReadResult::notParsable:
            SetNote(msg::UnableToParse(path));
            EnableItem(IDOK, false);
            return;
        case ReadResult::readable:
            break;
        }
    } catch (const CFileException& e) {
        // The host application holding the document open ends here.
        SetNote(msg::CannotAct(e.GetErrorMessage().substr(0, 1023)));
        EnableItem(IDOK, false);
        return;
    }

    if (toolbar::FindOwnButton(text, 0).found) {
        SetNote(msg::ToolbarButtonPresent(m_strProduct));
        OfferReplace();
    } else {
        SetNote(msg::ReadyToInstall(m_strProduct));
    }
}
