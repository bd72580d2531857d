// "Re&move": delete the launcher and its settings, and take the Companions
// menu item or every Kindharbour toolbar button out again.  The button
// picture stays.
#include "File.h"
#include "Installer.h"
#include "Messages.h"

ActionOutcome CInstaller::Remove()
{
    // A file that could not even be looked at ends the action with the
    // system's reason, like any other file error.
    try {
        return DoRemove();
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }
}

ActionOutcome CInstaller::DoRemove()
{
    ActionOutcome outcome;
    try {
        // A missing launcher is reported too: it means the add-on is not
        // where the host's entry says it is.
        const std::string launcher = m_strSwDir + "KindHarb.exe";
        // A read-only launcher (copied so from a read-only package) would
        // refuse deletion.
        if (!CFile::MakeWritable(launcher))
            return Failed(msg::AttributesLocked(launcher));
        CFile::Remove(launcher);
        outcome.changedFiles.push_back(launcher);
        DeleteLauncherSettings(outcome);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e, std::move(outcome.changedFiles));
    }

    if (m_strProduct == "Tallowmere") {
        RemoveCompanionsEntry();
        outcome.changedFiles.push_back(m_strDisplayIni);
        return Succeeded(msg::kMenuItemRemoved, IDCANCEL, std::move(outcome.changedFiles));
    }
    RemoveToolbarButton(outcome);
    return outcome;
}

void CInstaller::RemoveToolbarButton(ActionOutcome& outcome)
{
    const std::string path = GetToolbarFilePath();
    if (!CFile::Exists(path)) {
        outcome = Failed(msg::UnableToLocate(path), std::move(outcome.changedFiles));
        return;
    }

    try {
        toolbar::Text text;
        if (!ReadToolbarDocumentForAction(path, text, outcome))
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
            if (!WriteToolbarDocument(path, text, cut.text, outcome))
                return;
        } else {
            // Only Kindharbour buttons were there: the custom toolbar goes
            // away with its document.
            // A document the host saved meanwhile may hold new buttons.
            if (!(CFile::GetStamp(path) == m_toolbarStamp)) {
                outcome = Failed(msg::DocumentChanged(path), std::move(outcome.changedFiles));
                return;
            }
            const std::string cadrelIni = GetCadrelIniPath();
            WritePrivateProfileStringA("Toolbar", "Visible", "0", cadrelIni.c_str());
            outcome.changedFiles.push_back(cadrelIni);
            CFile::Remove(path);
        }
        outcome.changedFiles.push_back(path);
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return;
    }
    outcome = Succeeded(msg::kToolbarButtonRemoved, IDCANCEL, std::move(outcome.changedFiles));
}
