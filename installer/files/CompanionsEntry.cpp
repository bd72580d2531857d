// The Kindharbour item of the terminal application's Companions menu: a list
// key in [DELVA_COMPANIONS] naming a section of its own.  Written through
// the profile functions only, so every other section and key stays as it is.
//
// The terminal application reads a list key as a menu item and looks for
// its section: a list key without its section is a broken item.  So the
// section is written before the list key and deleted after it, and a write
// that fails part-way leaves at most a section nobody lists, which the next
// install completes.
#include "CompanionsEntry.h"

#include <windows.h>

#include "ProfileValue.h"

namespace {
const char kList[] = "DELVA_COMPANIONS";
const char kEntry[] = "Kindharbour";
}  // namespace

bool HasCompanionsEntry(const std::string& displayIni)
{
    const CSettingsFileRead settings(displayIni);
    char value[100];
    GetPrivateProfileStringA(kList, kEntry, "", value, sizeof value, displayIni.c_str());
    return value[0] != '\0';
}

void AddCompanionsEntry(const std::string& displayIni, std::vector<std::string>& changed)
{
    WriteProfileValue(kEntry, "exe", "KindHarb.exe", displayIni);
    changed.push_back(displayIni);
    WriteProfileValue(kEntry, "Menu", kEntry, displayIni);
    WriteProfileValue(kEntry, "MenuOffset", "63", displayIni);
    WriteProfileValue(kList, kEntry, "EXE", displayIni);
}

void RemoveCompanionsEntry(const std::string& displayIni, std::vector<std::string>& changed)
{
    WriteProfileValue(kList, kEntry, nullptr, displayIni);
    changed.push_back(displayIni);
    WriteProfileValue(kEntry, nullptr, nullptr, displayIni);
}
