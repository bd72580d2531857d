// OK (or "Re&place"): copy the launcher into the host's software folder and
// register it, as a toolbar button or as a Companions menu item.  Install
// and replace are one action: files are overwritten, the menu entry is
// written again, and an existing Kindharbour button is rebuilt in place.
// A failure part-way undoes nothing.
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "HostPaths.h"
#include "Installer.h"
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

ActionOutcome CInstaller::Install()
{
    // A file that could not even be looked at ends the action with the
    // system's reason, like any other file error.
    try {
        return DoInstall();
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }
}

ActionOutcome CInstaller::DoInstall()
{
    const std::string folder = InstallerFolder();
    const std::string launcher = m_strSwDir + "KindHarb.exe";
    // CopyFile carries the source's read-only attribute over (a package on
    // a CD or a read-only share): a read-only launcher left by an earlier
    // run could never be replaced, and the copy made now never removed.
    CFile::MakeWritable(launcher);
    if (!CopyFileA((folder + "\\KindHarb.exe").c_str(), launcher.c_str(), FALSE)) {
        const DWORD error = GetLastError();
        // The host may still be running the old launcher; the user can close
        // it and press OK again.
        ActionOutcome outcome = Failed(msg::LauncherCopyFailed(FormatSystemError(error)));
        outcome.end = ActionOutcome::End::retry;
        return outcome;
    }
    ActionOutcome outcome;
    outcome.changedFiles.push_back(launcher);
    if (!CFile::MakeWritable(launcher))
        return Failed(msg::AttributesLocked(launcher), std::move(outcome.changedFiles));

    try {
        DeleteLauncherSettings(outcome);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }

    if (m_strProduct == "Tallowmere") {
        AddCompanionsEntry();
        outcome.changedFiles.push_back(m_strDisplayIni);
        return Succeeded(msg::kMenuItemAdded, IDOK, std::move(outcome.changedFiles));
    }
    InstallToolbarButton(folder, outcome);
    return outcome;
}

void CInstaller::InstallToolbarButton(const std::string& folder, ActionOutcome& outcome)
{
    const std::string picture = m_strSwDir + "Content\\Toolbar Artwork\\Kindharbour.bmp";
    if (!CFile::MakeWritable(picture)) {
        outcome = Failed(msg::AttributesLocked(picture), std::move(outcome.changedFiles));
        return;
    }
    if (!CopyFileA((folder + "\\Kindharbour.bmp").c_str(), picture.c_str(), FALSE)) {
        const DWORD error = GetLastError();
        outcome = Failed(msg::PictureCopyFailed(FormatSystemError(error)), std::move(outcome.changedFiles));
        return;
    }
    outcome.changedFiles.push_back(picture);

    const std::string path = GetToolbarFilePath();
    if (!CFile::Exists(path)) {
        // A document that cannot be created is reported as the file error it
        // is, and the user may try again.
        try {
            CreateToolbarDocument(path);
        } catch (const CFileException& e) {
            outcome = Failed(e.GetErrorMessage(), std::move(outcome.changedFiles));
            outcome.end = ActionOutcome::End::retry;
            outcome.stopIcon = true;
            return;
        }
        outcome.changedFiles.push_back(path);
    }

    try {
        toolbar::Text text;
        if (!ReadToolbarDocumentForAction(path, text, outcome))
            return;

        const toolbar::Text element = ToWide(toolbar::BuildButtonElement(m_strSwDir));
        const toolbar::ButtonScan own = toolbar::FindOwnButton(text, 0);
        if (own.found) {
            text = toolbar::ReplaceBlock(text, own, element);
        } else {
            std::optional<toolbar::Text> inserted = toolbar::InsertButtonElement(text, element);
            if (!inserted) {
                outcome = Failed(msg::NoButtonsEndTag(path), std::move(outcome.changedFiles));
                return;
            }
            text = std::move(*inserted);
        }
        WriteToolbarDocument(path, text);
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return;
    }
    outcome.changedFiles.push_back(path);

    // A hidden custom toolbar would hide the new button too; any other
    // number the user chose stays.
    const std::string cadrelIni = GetCadrelIniPath();
    if (GetPrivateProfileIntA("Toolbar", "Visible", 0, cadrelIni.c_str()) == 0) {
        WritePrivateProfileStringA("Toolbar", "Visible", "1", cadrelIni.c_str());
        outcome.changedFiles.push_back(cadrelIni);
    }

    outcome = Succeeded(msg::kToolbarButtonAdded, IDOK, std::move(outcome.changedFiles));
}
