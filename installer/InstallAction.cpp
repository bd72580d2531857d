// OK (or "Re&place"): copy the launcher into the host's software folder and
// register it, as a toolbar button or as a Companions menu item.  Install
// and replace are one action: files are overwritten, the menu entry is
// written again, and an existing Kindharbour button is rebuilt in place.
// A failure part-way undoes nothing.
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "HostPaths.h"
#include "InstallerDlg.h"
#include "MessageBox.h"
#include "Messages.h"
#include "SystemError.h"

namespace {

// The folder the installer runs from, where the launcher and the button
// picture must lie.  The buffer grows until the whole module path fits:
// a cut path would copy files from somewhere else.
std::string InstallerFolder()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            return FolderOfModulePath(std::string_view(buffer.data(), n),
                                      [](unsigned char c) { return IsDBCSLeadByte(c) != FALSE; });
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

void CInstallerDlg::OnInstall()
{
    const std::string folder = InstallerFolder();
    const std::string launcher = m_strSwDir + "KindHarb.exe";
    if (!CopyFileA((folder + "\\KindHarb.exe").c_str(), launcher.c_str(), FALSE)) {
        // The host may still be running the old launcher; the dialog stays
        // open so that the user can close it and press OK again.
        AfxMessageBox(msg::LauncherCopyFailed(FormatSystemError(GetLastError())).c_str());
        return;
    }

    try {
        DeleteLauncherSettings();
    } catch (const CFileException& e) {
        ReportFileError(e);
        return;
    }

    if (m_strProduct == "Tallowmere")
        InstallMenuItem();
    else
        InstallToolbarButton(folder);
}

void CInstallerDlg::InstallMenuItem()
{
    AddCompanionsEntry();
    AfxMessageBox(msg::kMenuItemAdded);
    CDialog::OnOK();
}

void CInstallerDlg::InstallToolbarButton(const std::string& folder)
{
    const std::string picture = m_strSwDir + "Content\\Toolbar Artwork\\Kindharbour.bmp";
    if (!CFile::MakeWritable(picture)) {
        Finish(msg::AttributesLocked(picture), IDCANCEL);
        return;
    }
    if (!CopyFileA((folder + "\\Kindharbour.bmp").c_str(), picture.c_str(), FALSE)) {
        Finish(msg::PictureCopyFailed(FormatSystemError(GetLastError())), IDCANCEL);
        return;
    }

    const std::string path = GetToolbarFilePath();
    // A failure to create the document is left to the framework's handling
    // of command errors: it reports it, and the dialog stays open.
    if (!CFile::Exists(path))
        CreateToolbarDocument(path);

    try {
        toolbar::Text text;
        if (!ReadToolbarDocumentForAction(path, text))
            return;

        const toolbar::Text element = ToWide(toolbar::BuildButtonElement(m_strSwDir));
        const toolbar::ButtonScan own = toolbar::FindOwnButton(text, 0);
        if (own.found) {
            text = toolbar::ReplaceBlock(text, own, element);
        } else {
            std::optional<toolbar::Text> inserted = toolbar::InsertButtonElement(text, element);
            if (!inserted) {
                Finish(msg::NoButtonsEndTag(path), IDCANCEL);
                return;
            }
            text = std::move(*inserted);
        }
        WriteToolbarDocument(path, text);
    } catch (const CFileException& e) {
        ReportFileError(e);
        return;
    }

    // A hidden custom toolbar would hide the new button too; any other
    // number the user chose stays.
    const std::string cadrelIni = GetCadrelIniPath();
    if (GetPrivateProfileIntA("Toolbar", "Visible", 0, cadrelIni.c_str()) == 0)
        WritePrivateProfileStringA("Toolbar", "Visible", "1", cadrelIni.c_str());

    AfxMessageBox(msg::kToolbarButtonAdded);
    CDialog::OnOK();
}
