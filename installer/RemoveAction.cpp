// "Re&move": delete the launcher and its settings, and take the Companions
// menu item or every Kindharbour toolbar button out again.  The button
// picture stays.  Every outcome is one message box, then the dialog ends.
#include "File.h"
#include "InstallerDlg.h"
#include "Messages.h"

void CInstallerDlg::OnRemove()
{
    try {
        // A missing launcher is reported too: it means the add-on is not
        // where the host's entry says it is.
        CFile::Remove(m_strSwDir + "KindHarb.exe");
        DeleteLauncherSettings();
    } catch (const CFileException& e) {
        ReportFileError(e);
        return;
    }

    if (m_strProduct == "Tallowmere") {
        RemoveCompanionsEntry();
        Finish(msg::kMenuItemRemoved, IDCANCEL);
    } else {
        RemoveToolbarButton();
    }
}

void CInstallerDlg::RemoveToolbarButton()
{
    const std::string path = GetToolbarFilePath();
    if (!CFile::Exists(path)) {
        Finish(msg::UnableToLocate(path), IDCANCEL);
        return;
    }

    try {
        toolbar::Text text;
        if (!ReadToolbarDocumentForAction(path, text))
            return;

        const toolbar::CutResult cut = toolbar::CutOwnButtons(text);
        if (!cut.cut) {
            Finish(msg::OwnButtonNotFound(path), IDCANCEL);
            return;
        }
        // A scan stops early at a "</Button>" before the next "<Button>",
        // so buttons it never reached are not counted: a document that
        // still holds any button tag is written back, never deleted.
        if (cut.passedOther || toolbar::HasAnyButtonTag(cut.text)) {
            WriteToolbarDocument(path, cut.text);
        } else {
            // Only Kindharbour buttons were there: the custom toolbar goes
            // away with its document.
            WritePrivateProfileStringA("Toolbar", "Visible", "0", GetCadrelIniPath().c_str());
            CFile::Remove(path);
        }
    } catch (const CFileException& e) {
        ReportFileError(e);
        return;
    }
    Finish(msg::kToolbarButtonRemoved, IDCANCEL);
}
