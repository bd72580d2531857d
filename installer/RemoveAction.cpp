// "Re&move": delete the launcher and its settings, and take the Companions
// menu item or every Kindharbour toolbar button out again.  The button
// picture stays.
//
// The launcher goes first: while the host still lists the entry, a remove
// that stops later on leaves only files that the next remove (or install)
// deals with, and a launcher already gone is what such a remove left.
#include "File.h"
#include "Installer.h"
#include "Messages.h"
#include "ProfileValue.h"

ActionOutcome CInstaller::Remove()
{
    // A file that could not even be looked at ends the action with the
    // system's reason, like any other file error.
    try {
        return NameLeftBehind(DoRemove());
    } catch (const CFileException& e) {
        return NameLeftBehind(FileErrorOutcome(e));
    }
}

ActionOutcome CInstaller::DoRemove()
{
    ActionOutcome outcome;
    try {
        const std::string launcher = m_strSwDir + "KindHarb.exe";
        // A read-only launcher (copied so from a read-only package) would
        // refuse deletion.
        if (!CFile::MakeWritable(launcher))
            return Failed(msg::AttributesLocked(launcher));
        if (CFile::Exists(launcher)) {
            CFile::Remove(launcher);
            outcome.changedFiles.push_back(launcher);
        }
        DeleteLauncherSettings(outcome);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e, std::move(outcome.changedFiles));
    }

    if (m_strProduct == "Tallowmere") {
        try {
            RemoveCompanionsEntry(outcome.changedFiles);
        } catch (const CFileException& e) {
            return FileErrorOutcome(e, std::move(outcome.changedFiles));
        }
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
            outcome.changedFiles.push_back(path);
        } else {
            // Only Kindharbour buttons were there: the custom toolbar goes
            // away with its document.  A document the host saved meanwhile
            // may hold new buttons, so it is deleted only as it was read.
            if (!CFile::RemoveUnchanged(path, m_toolbarStamp)) {
                outcome = Failed(msg::DocumentChanged(path), std::move(outcome.changedFiles));
                return;
            }
            outcome.changedFiles.push_back(path);
            // Hidden only once the document is gone: a document that stays
            // keeps its toolbar shown.
            const std::string cadrelIni = GetCadrelIniPath();
            WriteProfileValue("Toolbar", "Visible", "0", cadrelIni);
            outcome.changedFiles.push_back(cadrelIni);
        }
    } catch (const CFileException& e) {
        outcome = FileErrorOutcome(e, std::move(outcome.changedFiles));
        return;
    }
    outcome = Succeeded(msg::kToolbarButtonRemoved, IDCANCEL, std::move(outcome.changedFiles));
}
