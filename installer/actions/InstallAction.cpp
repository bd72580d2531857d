// OK (or "Re&place"): copy the launcher into the host's software folder and
// register it, as a toolbar button or as a Companions menu item.  Install
// and replace are one action: files are overwritten, the menu entry is
// written again, and an existing Kindharbour button is rebuilt in place.
// What can be seen to stand in the way is looked at before the first change
// (InstallCheck.cpp); a failure part-way after that undoes nothing.
#include <utility>

#include "File.h"
#include "Installer.h"
#include "SystemError.h"
#include "core/Messages.h"
#include "files/CodePage.h"
#include "files/CompanionsEntry.h"
#include "files/FileErrorOutcome.h"
#include "files/InstallerFolder.h"
#include "files/ProfileValue.h"
#include "host/ToolbarFileLocation.h"

namespace {

// Copies a file shipped beside the installer to a host path; false with the
// system's error code taken at once.
bool CopyShippedFile(const std::wstring& folder, const wchar_t* name, const std::string& target,
                     DWORD& error)
{
    if (CopyFileW((folder + L"\\" + name).c_str(), PathToWide(target).c_str(), FALSE))
        return true;
    error = GetLastError();
    return false;
}

}  // namespace

ActionOutcome CInstaller::Install(InstallSteps steps)
{
    // What stands in the way and can be seen beforehand ends the install
    // before its first change: a half-done install is a state no later run
    // should have to find its way out of.
    m_checkedToolbar.reset();
    if (std::optional<ActionOutcome> refusal = CheckInstall(steps))
        return std::move(*refusal);
    // A file that could not even be looked at ends the action with the
    // system's reason, like any other file error.
    try {
        return m_document.NameLeftBehind(DoInstall(steps));
    } catch (const CFileException& e) {
        return m_document.NameLeftBehind(FileErrorOutcome(e));
    }
}

ActionOutcome CInstaller::DoInstall(InstallSteps steps)
{
    const std::wstring folder = InstallerFolder();
    ActionOutcome outcome;
    if (!steps.copyFiles) {
        InstallToolbarButton(folder, steps, outcome);
        return outcome;
    }
    const std::string launcher = m_host.swDir + "KindHarb.exe";
    // CopyFile carries the source's read-only attribute over (a package on
    // a CD or a read-only share): a read-only launcher left by an earlier
    // run could never be replaced, and the copy made now never removed.
    CFile::MakeWritable(launcher);
    DWORD error = 0;
    if (!CopyShippedFile(folder, L"KindHarb.exe", launcher, error)) {
        // The host may still be running the old launcher; the user can close
        // it and press OK again.
        ActionOutcome outcome = Failed(msg::LauncherCopyFailed(FormatSystemError(error)));
        outcome.end = ActionOutcome::End::retry;
        return outcome;
    }
    outcome.changedFiles.push_back(launcher);
    if (!CFile::MakeWritable(launcher))
        return Failed(msg::AttributesLocked(launcher), std::move(outcome.changedFiles));

    try {
        DeleteLauncherSettings(outcome);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }

    if (m_host.product == "Tallowmere") {
        try {
            AddCompanionsEntry(m_host.displayIni, outcome.changedFiles);
        } catch (const CFileException& e) {
            return FileErrorOutcome(e, std::move(outcome.changedFiles));
        }
        return Succeeded(msg::kMenuItemAdded, IDOK, std::move(outcome.changedFiles));
    }
    InstallToolbarButton(folder, steps, outcome);
    return outcome;
}

void CInstaller::InstallToolbarButton(const std::wstring& folder, InstallSteps steps,
                                      ActionOutcome& outcome)
{
    if (steps.copyFiles) {
        const std::string picture = m_host.swDir + "Content\\Toolbar Artwork\\Kindharbour.bmp";
        if (!CFile::MakeWritable(picture)) {
            outcome = Failed(msg::AttributesLocked(picture), std::move(outcome.changedFiles));
            return;
        }
        DWORD error = 0;
        if (!CopyShippedFile(folder, L"Kindharbour.bmp", picture, error)) {
            outcome = Failed(msg::PictureCopyFailed(FormatSystemError(error)),
                             std::move(outcome.changedFiles));
            return;
        }
        outcome.changedFiles.push_back(picture);
    }
    if (steps.placeButton && !PlaceButtonInDocument(outcome))
        return;
    SetToolbarVisible(outcome);
}

bool CInstaller::PlaceButtonInDocument(ActionOutcome& outcome)
{
    const std::string path = ToolbarDocumentOf(m_host);
    // The document as the checks read it: the rewrite compares the file
    // with that reading, so a host's save at any time since is noticed.
    std::optional<toolbar::Text> checked = std::exchange(m_checkedToolbar, std::nullopt);
    if (!CFile::Exists(path)) {
        // The document the checks read has been taken away since: a host
        // that saves by renaming puts its own there next, and a new one
        // here would stand in its way.
        if (checked) {
            outcome = Failed(msg::DocumentChanged(path), std::move(outcome.changedFiles));
            return false;
        }
        // A document that cannot be created is reported as the file error it
        // is, and the user may try again.
        try {
            CToolbarDocument::Create(path);
        } catch (const CFileException& e) {
            outcome = Failed(e.GetErrorMessage(), std::move(outcome.changedFiles));
            outcome.end = ActionOutcome::End::retry;
            outcome.stopIcon = true;
            return false;
        }
        outcome.changedFiles.push_back(path);
    }

    try {
        toolbar::Text text;
        if (checked)
            text = std::move(*checked);
        else if (!m_document.ReadForAction(path, text, outcome))
            return false;
        const toolbar::Text original = text;
        if (!m_document.PlaceButton(path, m_host.swDir, text, outcome))
            return false;
        if (!m_document.Write(path, original, text, toolbar::Rewrite::install, outcome))
            return false;
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return false;
    }
    outcome.changedFiles.push_back(path);
    return true;
}

void CInstaller::SetToolbarVisible(ActionOutcome& outcome)
{
    // A hidden custom toolbar would hide the new button too; any other
    // number the user chose stays.  A write that fails leaves the button in
    // the document and the toolbar hidden: the next install writes it again.
    const std::string cadrelIni = CadrelIniOf(m_host);
    if (!IsToolbarShown(m_host)) {
        try {
            WriteVisible(cadrelIni, "1");
        } catch (const CFileException& e) {
            outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
            return;
        }
        outcome.changedFiles.push_back(cadrelIni);
    }

    outcome = Succeeded(msg::kToolbarButtonAdded, IDOK, std::move(outcome.changedFiles));
}
