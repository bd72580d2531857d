// The Kindharbour item of the terminal application's Companions menu: a list
// key in [DELVA_COMPANIONS] naming a section of its own.  Written through
// the profile functions only, so every other section and key stays as it is.
//
// The terminal application reads a list key as a menu item and looks for
// its section: a list key without its section is a broken item.  So the
// section is written before the list key and deleted after it, and a write
// that fails part-way leaves at most a section nobody lists, which the next
// install completes.
#include "Installer.h"
#include "ProfileValue.h"

namespace {
const char kList[] = "DELVA_COMPANIONS";
const char kEntry[] = "Kindharbour";
}  // namespace

bool CInstaller::HasCompanionsEntry() const
{
    char value[100];
    GetPrivateProfileStringA(kList, kEntry, "", value, sizeof value, m_strDisplayIni.c_str());
    return value[0] != '\0';
}

void CInstaller::AddCompanionsEntry(std::vector<std::string>& changed)
{
    WriteProfileValue(kEntry, "exe", "KindHarb.exe", m_strDisplayIni);
    changed.push_back(m_strDisplayIni);
    WriteProfileValue(kEntry, "Menu", kEntry, m_strDisplayIni);
    WriteProfileValue(kEntry, "MenuOffset", "63", m_strDisplayIni);
    WriteProfileValue(kList, kEntry, "EXE", m_strDisplayIni);
}

void CInstaller::RemoveCompanionsEntry(std::vector<std::string>& changed)
{
    WriteProfileValue(kList, kEntry, nullptr, m_strDisplayIni);
    changed.push_back(m_strDisplayIni);
    WriteProfileValue(kEntry, nullptr, nullptr, m_strDisplayIni);
}
