// The Kindharbour item of the terminal application's Companions menu: a list
// key in [DELVA_COMPANIONS] naming a section of its own.  Written through
// the profile functions only, so every other section and key stays as it is.
#include "Installer.h"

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

void CInstaller::AddCompanionsEntry()
{
    const char* file = m_strDisplayIni.c_str();
    WritePrivateProfileStringA(kList, kEntry, "EXE", file);
    WritePrivateProfileStringA(kEntry, "exe", "KindHarb.exe", file);
    WritePrivateProfileStringA(kEntry, "Menu", kEntry, file);
    WritePrivateProfileStringA(kEntry, "MenuOffset", "63", file);
}

void CInstaller::RemoveCompanionsEntry()
{
    const char* file = m_strDisplayIni.c_str();
    WritePrivateProfileStringA(kList, kEntry, nullptr, file);
    WritePrivateProfileStringA(kEntry, nullptr, nullptr, file);
}
