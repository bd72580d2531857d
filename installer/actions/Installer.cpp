// What CInstaller knows of the host between its actions: the detection's
// findings, and the looks at the user's files that the views ask for.
#include "Installer.h"

#include <optional>
#include <string>
#include <vector>

#include "File.h"
#include "FileException.h"
#include "core/AllUsersPlan.h"
#include "core/HostPaths.h"
#include "files/CodePage.h"
#include "files/ProfileValue.h"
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

namespace {

// Whether a listed folder name is the host user's own.  Windows takes
// folder names in any letter case; only ASCII letters are folded here, so a
// name that differs in other letters counts as another user's, whose
// document is then looked at.
bool IsSameUser(const std::wstring& listed, const std::string& hostUser)
{
    const auto fold = [](std::wstring name) {
        for (wchar_t& c : name)
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
        return name;
    };
    return fold(listed) == fold(PathToWide(hostUser));
}

// The file a host user's toolbar document is, where it can be told.
std::optional<allusers::FileIdentity> DocumentIdentity(const CInstaller& installer)
{
    try {
        return IdentityOf(installer.ToolbarDocument());
    } catch (const CFileException&) {
        return std::nullopt;
    }
}

}  // namespace

bool CInstaller::OtherHostUserMayHaveButton() const
{
    if (m_host.product == "Tallowmere")
        return false;
    std::vector<allusers::HostUser> users;
    try {
        users = allusers::HostUsers(ListHostUsers(m_host.dataDir));
    } catch (const CFileException&) {
        return true;
    }
    const std::optional<allusers::FileIdentity> own = DocumentIdentity(*this);
    for (const allusers::HostUser& user : users) {
        if (user.noUser)
            continue;
        if (user.refusal)
            return true;
        if (IsSameUser(user.name, m_host.hostUser))
            continue;
        CInstaller other;
        const Detection detection = other.DetectHost(false, PathFromWide(user.name));
        if (detection.entry == Detection::Entry::notThere)
            continue;
        if (detection.entry == Detection::Entry::there && own && DocumentIdentity(other) == own)
            continue;
        return true;
    }
    return false;
}

// The profile functions write cadrel.ini in place: a second name of it, or
// a link on the way, would have SYSTEM write someone else's file.  Looked
// at again right before each write, since the user may change it any time.
void CInstaller::WriteVisible(const std::string& cadrelIni, const char* value) const
{
    if (m_host.confined && SettingsRefusal(cadrelIni, m_host.swDir, m_host.dataDir))
        throw CFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, cadrelIni);
    WriteProfileValue("Toolbar", "Visible", value, cadrelIni);
}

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
