// "Re&move": delete the launcher and its settings, and take the Companions
// menu item or every Kindharbour toolbar button out again.  The button
// picture stays.
//
// The launcher goes first: while the host still lists the entry, a remove
// that stops later on leaves only files that the next remove (or install)
// deals with, and a launcher already gone is what such a remove left.
#include <optional>
#include <utility>
#include <vector>

#include "File.h"
#include "Installer.h"
#include "core/Messages.h"
#include "files/CompanionsEntry.h"
#include "files/FileErrorOutcome.h"
#include "files/ProfileValue.h"
#include "host/ToolbarFileLocation.h"

ActionOutcome CInstaller::Remove(bool removeLauncher)
{
    // A file that could not even be looked at ends the action with the
    // system's reason, like any other file error.
    try {
        return m_document.NameLeftBehind(DoRemove(removeLauncher));
    } catch (const CFileException& e) {
        return m_document.NameLeftBehind(FileErrorOutcome(e));
    }
}

ActionOutcome CInstaller::RemoveForUser()
{
    const bool keepLauncher = OtherHostUserMayHaveButton();
    ActionOutcome outcome = Remove(!keepLauncher);
    if (keepLauncher && outcome.end == ActionOutcome::End::succeeded)
        outcome.text += "\n" + msg::LauncherKeptForOthers(m_host.swDir);
    return outcome;
}

ActionOutcome CInstaller::DoRemove(bool removeLauncher)
{
    ActionOutcome outcome;
    if (removeLauncher && !DeleteLauncherFiles(outcome))
        return outcome;

    if (m_host.product == "Tallowmere") {
        try {
            RemoveCompanionsEntry(m_host.displayIni, outcome.changedFiles);
        } catch (const CFileException& e) {
            return FileErrorOutcome(e, std::move(outcome.changedFiles));
        }
        return Succeeded(msg::kMenuItemRemoved, IDCANCEL, std::move(outcome.changedFiles));
    }
    RemoveToolbarButton(outcome);
    return outcome;
}

// No button or menu item is left, but an install that stopped after copying
// the launcher, or a host that lost its entry, may have left the launcher
// behind: it goes, with its settings.  A settings file on its own is no
// trace of the add-on (the launcher writes it, and an administrator may
// have put it there to come) and stays.
ActionOutcome CInstaller::RemoveLauncherLeftBehind(bool mayBeInUse)
{
    ActionOutcome outcome;
    try {
        if (!CFile::Exists(m_host.swDir + "KindHarb.exe"))
            return Succeeded(msg::kNothingToRemove, IDCANCEL);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }
    if (mayBeInUse)
        return Succeeded(msg::LauncherLeftBehindKept(m_host.swDir), IDCANCEL);
    if (!DeleteLauncherFiles(outcome))
        return outcome;
    return Succeeded(msg::LauncherLeftBehindRemoved(m_host.swDir), IDCANCEL,
                     std::move(outcome.changedFiles));
}

ActionOutcome CInstaller::RemoveLauncher()
{
    ActionOutcome outcome;
    if (!DeleteLauncherFiles(outcome))
        return outcome;
    return Succeeded("", IDCANCEL, std::move(outcome.changedFiles));
}

// The launcher and its settings file, where they are.  False, with the
// outcome set, when one of them cannot be deleted.
bool CInstaller::DeleteLauncherFiles(ActionOutcome& outcome)
{
    try {
        const std::string launcher = m_host.swDir + "KindHarb.exe";
        // A read-only launcher (copied so from a read-only package) would
        // refuse deletion.
        if (!CFile::MakeWritable(launcher)) {
            outcome = Failed(msg::AttributesLocked(launcher), std::move(outcome.changedFiles));
            return false;
        }
        if (CFile::Exists(launcher)) {
            CFile::Remove(launcher);
            outcome.changedFiles.push_back(launcher);
        }
        DeleteLauncherSettings(outcome);
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return false;
    }
    return true;
}

void CInstaller::RemoveToolbarButton(ActionOutcome& outcome)
{
    const std::string path = ToolbarDocumentOf(m_host);
    if (!CFile::Exists(path)) {
        outcome = Failed(msg::UnableToLocate(path), std::move(outcome.changedFiles));
        return;
    }

    try {
        toolbar::Text text;
        if (!m_document.ReadForAction(path, text, outcome))
            return;

        const toolbar::CutResult cut = toolbar::CutOwnButtons(text);
        if (!cut.cut) {
            outcome = Failed(msg::OwnButtonNotFound(path), std::move(outcome.changedFiles));
            return;
        }
        // A scan stops early at a "</Button>" before the next "<Button>",
        // so buttons it never reached are not counted: a document that
        // still holds any button tag is written back, never deleted.
        if (cut.passedOther || toolbar::HasAnyButtonTag(cut.text)) {
            if (!m_document.Write(path, text, cut.text, toolbar::Rewrite::remove, outcome))
                return;
            outcome.changedFiles.push_back(path);
        } else if (!DeleteToolbarDocument(path, outcome)) {
            return;
        }
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return;
    }
    outcome = Succeeded(msg::kToolbarButtonRemoved, IDCANCEL, std::move(outcome.changedFiles));
}

namespace {

// [Toolbar] Visible as it stands, or nothing when the key is not there: a
// key that is there reads the same whatever the default.
std::optional<std::string> ReadVisible(const std::string& cadrelIni)
{
    const CSettingsFileRead settings(cadrelIni);
    char value[1024];
    char other[1024];
    GetPrivateProfileStringA("Toolbar", "Visible", "0", value, sizeof value, cadrelIni.c_str());
    GetPrivateProfileStringA("Toolbar", "Visible", "1", other, sizeof other, cadrelIni.c_str());
    if (std::string(value) != other)
        return std::nullopt;
    return value;
}

}  // namespace

ActionOutcome CInstaller::HideToolbar()
{
    const std::string cadrelIni = CadrelIniOf(m_host);
    std::vector<std::string> changed;
    try {
        if (ReadVisible(cadrelIni) != std::optional<std::string>("0")) {
            WriteVisible(cadrelIni, "0");
            changed.push_back(cadrelIni);
        }
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }
    return Succeeded(msg::kToolbarButtonRemoved, IDCANCEL, std::move(changed));
}

// Only Kindharbour buttons were there: the custom toolbar goes away with its
// document, hidden (Visible=0) in the same step.  Hidden without its
// document gone, it would hide no one else's button, and the next remove
// finds the button and completes the step; the document gone without
// Visible=0, the host would show an empty toolbar that no remove could take
// away any more.  So the document is taken first, as it was read (a save by
// the host meanwhile may hold new buttons), and held so that nobody changes
// it; then the toolbar is hidden, and only then the document deleted, with
// Visible put back as it was when that fails.  Other host users who share
// the document are hidden in the same step, before the deletion: a user
// whose toolbar could not be hidden keeps the document, so that the next
// remove finds the button and completes them all.
bool CInstaller::DeleteToolbarDocument(const std::string& path, ActionOutcome& outcome)
{
    CFileToDelete document(path);
    if (!(document.GetStamp() == m_document.Stamp())) {
        outcome = Failed(msg::DocumentChanged(path), std::move(outcome.changedFiles));
        return false;
    }
    std::vector<std::string> settings{CadrelIniOf(m_host)};
    settings.insert(settings.end(), m_sharerSettings.begin(), m_sharerSettings.end());
    std::vector<std::pair<std::string, std::optional<std::string>>> hidden;  // as they were
    try {
        for (const std::string& cadrelIni : settings) {
            const std::optional<std::string> visible = ReadVisible(cadrelIni);
            WriteVisible(cadrelIni, "0");
            hidden.emplace_back(cadrelIni, visible);
        }
        document.Delete();
    } catch (const CFileException&) {
        for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
            try {
                WriteVisible(it->first, it->second ? it->second->c_str() : nullptr);
            } catch (const CFileException&) {
                // Hidden with its document still there: the next remove
                // completes it.  The first failure is the one to report.
                outcome.changedFiles.push_back(it->first);
            }
        }
        throw;
    }
    outcome.changedFiles.push_back(path);
    for (const auto& entry : hidden)
        outcome.changedFiles.push_back(entry.first);
    return true;
}
