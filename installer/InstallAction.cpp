// OK (or "Re&place"): copy the launcher into the host's software folder and
// register it, as a toolbar button or as a Companions menu item.  Install
// and replace are one action: files are overwritten, the menu entry is
// written again, and an existing Kindharbour button is rebuilt in place.
// What can be seen to stand in the way is looked at before the first change
// (InstallCheck.cpp); a failure part-way after that undoes nothing.
#include <utility>
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "Installer.h"
#include "Messages.h"
#include "ProfileValue.h"
#include "SystemError.h"

// Taken in UTF-16, so that a folder whose name the ANSI code page cannot
// spell still works; the buffer grows until the whole module path fits: a
// cut path would copy files from somewhere else.
std::wstring InstallerFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size()) {
            const std::wstring path(buffer.data(), n);
            const size_t slash = path.rfind(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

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

toolbar::Text WideText(const std::wstring& wide)
{
    return toolbar::Text(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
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
        return NameLeftBehind(DoInstall(steps));
    } catch (const CFileException& e) {
        return NameLeftBehind(FileErrorOutcome(e));
    }
}

bool CInstaller::HasLauncher() const { return CFile::Exists(m_strSwDir + "KindHarb.exe"); }

bool CInstaller::IsComplete() const
{
    return HasLauncher() && (m_strProduct == "Tallowmere" || IsToolbarShown());
}

ActionOutcome CInstaller::DoInstall(InstallSteps steps)
{
    const std::wstring folder = InstallerFolder();
    ActionOutcome outcome;
    if (!steps.copyFiles) {
        InstallToolbarButton(folder, steps, outcome);
        return outcome;
    }
    const std::string launcher = m_strSwDir + "KindHarb.exe";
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

    if (m_strProduct == "Tallowmere") {
        try {
            AddCompanionsEntry(outcome.changedFiles);
        } catch (const CFileException& e) {
            return FileErrorOutcome(e, std::move(outcome.changedFiles));
        }
        return Succeeded(msg::kMenuItemAdded, IDOK, std::move(outcome.changedFiles));
    }
    InstallToolbarButton(folder, steps, outcome);
    return outcome;
}

bool CInstaller::PlaceToolbarButton(const std::string& path, toolbar::Text& text,
                                    ActionOutcome& outcome) const
{
    // The element's paths come from the ANSI profile functions: in a
    // UTF-16 document they are spelt through the ANSI code page, in a
    // narrow one they keep their bytes.  Where the document's code page
    // (the thread's) is not the ANSI one, those bytes may not come back
    // from it whole, and the button would name a file that is not there.
    const std::string narrowElement = toolbar::BuildButtonElement(m_strSwDir);
    if (!m_bUnicodeToolbar && !RoundTrips(narrowElement)) {
        outcome = Failed(msg::PathNotInDocumentCodePage(path, m_strSwDir),
                         std::move(outcome.changedFiles));
        return false;
    }
    const toolbar::Text element = m_bUnicodeToolbar ? WideText(PathToWide(narrowElement))
                                                    : ToWide(narrowElement);
    const toolbar::ButtonScan own = toolbar::FindOwnButton(text, 0);
    if (own.found) {
        text = toolbar::ReplaceBlock(text, own, element);
        return true;
    }
    std::optional<toolbar::Text> inserted = toolbar::InsertButtonElement(text, element);
    if (!inserted) {
        outcome = Failed(msg::NoButtonsEndTag(path), std::move(outcome.changedFiles));
        return false;
    }
    text = std::move(*inserted);
    return true;
}

void CInstaller::InstallToolbarButton(const std::wstring& folder, InstallSteps steps,
                                      ActionOutcome& outcome)
{
    if (steps.copyFiles) {
        const std::string picture = m_strSwDir + "Content\\Toolbar Artwork\\Kindharbour.bmp";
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
    const std::string path = GetToolbarFilePath();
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
            CreateToolbarDocument(path);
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
        else if (!ReadToolbarDocumentForAction(path, text, outcome))
            return false;
        const toolbar::Text original = text;
        if (!PlaceToolbarButton(path, text, outcome))
            return false;
        if (!WriteToolbarDocument(path, original, text, outcome))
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
    const std::string cadrelIni = GetCadrelIniPath();
    if (!IsToolbarShown()) {
        try {
            WriteProfileValue("Toolbar", "Visible", "1", cadrelIni);
        } catch (const CFileException& e) {
            outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
            return;
        }
        outcome.changedFiles.push_back(cadrelIni);
    }

    outcome = Succeeded(msg::kToolbarButtonAdded, IDOK, std::move(outcome.changedFiles));
}
