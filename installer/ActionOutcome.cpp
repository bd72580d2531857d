#include <windows.h>

#include "File.h"
#include "Installer.h"

ActionOutcome Succeeded(std::string text, int dialogResult, std::vector<std::string> changed)
{
    ActionOutcome outcome;
    outcome.end = ActionOutcome::End::succeeded;
    outcome.text = std::move(text);
    outcome.dialogResult = dialogResult;
    outcome.changedFiles = std::move(changed);
    return outcome;
}

ActionOutcome Failed(std::string text, std::vector<std::string> changed)
{
    ActionOutcome outcome;
    outcome.end = ActionOutcome::End::failed;
    outcome.text = std::move(text);
    outcome.dialogResult = IDCANCEL;
    outcome.changedFiles = std::move(changed);
    return outcome;
}

ActionOutcome FileErrorOutcome(const CFileException& e, std::vector<std::string> changed)
{
    return Failed(e.GetErrorMessage().substr(0, 1023), std::move(changed));
}

// Without its settings file the launcher falls back to the built-in
// donation page and writes a fresh file on its first "Yes".
void CInstaller::DeleteLauncherSettings(ActionOutcome& outcome)
{
    const std::string settings = m_strSwDir + "KindHarb.ini";
    if (CFile::Exists(settings)) {
        CFile::Remove(settings);
        outcome.changedFiles.push_back(settings);
    }
}
