// Everything the end-to-end tests change on a machine, saved before the
// first test and put back after the last, even when a run is interrupted:
// the saved state lives in the registry, under HKCU\Software\KindharbourTestKit,
// until everything is back, so that the next run puts back what an
// interrupted one left.
//
//   (values)   Saved: when; WinIni: WIN.INI's [Tallowmere] entries
//              (REG_MULTI_SZ); WinIniSaved: whether there was a section
//              (written last, so a save cut short restores no section)
//   Keys\N     a registry key the tests write: Root (HKLM, HKCU), Path,
//              Existed (written once the subkey Copy holds its copy)
//   Places\N   a folder or file the tests make: Path, Aside, Existed; one
//              that was there is renamed to Aside for the run, and the
//              tests' own is deleted before it is renamed back
#pragma once

#include <string>
#include <vector>

namespace kit {

inline constexpr wchar_t kStateKey[] = L"Software\\KindharbourTestKit";

// When the saved state of an interrupted run was made; nothing when there
// is no saved state.
bool HasSavedState(std::wstring& savedAt);

// Saves what the tests change, and moves aside the folders and files they
// would overwrite.  On a failure it prints the reason, puts back what it
// had done, and gives false.
bool SaveState();

// Puts back what the saved state holds, prints a line saying so, and
// deletes the saved state.  When something cannot be put back it prints
// what, keeps the saved state for the next run, and gives false.
bool RestoreState();

// The folders and files the tests make, for the refusal's text.
std::vector<std::wstring> Places();

}  // namespace kit
