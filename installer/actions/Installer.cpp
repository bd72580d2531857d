// What CInstaller knows of the host between its actions: the detection's
// findings, and the looks at the user's files that the views ask for.
#include "Installer.h"

#include "File.h"
#include "core/HostPaths.h"
#include "host/HostUserFiles.h"
#include "host/ToolbarFileLocation.h"

Detection CInstaller::DetectHost(bool clearAttributes, const std::string& hostUser)
{
    m_host.hostUser = hostUser;
    return ::DetectHost(m_host, m_document, clearAttributes);
}

bool CInstaller::HasLauncher() const { return CFile::Exists(m_host.swDir + "KindHarb.exe"); }

bool CInstaller::IsComplete() const
{
    return HasLauncher() && (m_host.product == "Tallowmere" || IsToolbarShown(m_host));
}

std::string CInstaller::HostUserDocument(const std::string& hostUser) const
{
    return SettingsDocument(CadrelIniPath(m_host.dataDir, hostUser), m_host.swDir);
}

const char* CInstaller::HostUserDocumentRefusal(const std::string& document) const
{
    return DocumentRefusal(document, m_host.swDir, m_host.dataDir);
}

std::string CInstaller::ToolbarDocument() const { return ToolbarDocumentOf(m_host); }

// Without its settings file the launcher falls back to the built-in
// donation page and writes a fresh file on its first "Yes".  Both actions
// take it away: an install so that the new launcher starts afresh.
void CInstaller::DeleteLauncherSettings(ActionOutcome& outcome)
{
    const std::string settings = m_host.swDir + "KindHarb.ini";
    if (CFile::Exists(settings)) {
        CFile::Remove(settings);
        outcome.changedFiles.push_back(settings);
    }
}
