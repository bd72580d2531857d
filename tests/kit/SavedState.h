// Everything the end-to-end tests change on a machine, saved before the
// first test and put back after the last, even when a run is interrupted:
// the saved state lives in the registry, under
// HKLM\Software\KindharbourTestKit (machine-wide, as the folders are),
// until everything is back, so that the next run puts back what an
// interrupted one left.  Only one run at a time may own it (the runner holds a
// machine-wide mutex for its whole run, KitRunner.cpp).
//
//   (values)   Saved: when; User: the account whose HKCU keys are saved;
//              Program: the test program running, "ID START_TIME";
//              WinIni: WIN.INI's [Tallowmere] entries (REG_MULTI_SZ);
//              WinIniSaved: whether there was a section (written last, so
//              a save cut short restores no section)
//   Keys\N     a registry key the tests write: Root (HKLM, HKCU), Path,
//              Existed (written once the subkey Copy holds its copy)
//   Places\N   a folder or file the tests make: Path, Aside, Existed,
//              Folder; one that was there is renamed to Aside for the run,
//              and the tests' own is deleted before it is renamed back
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kit {

inline constexpr wchar_t kStateKey[] = L"Software\\KindharbourTestKit";

// The state key and every key in it are the administrators' and SYSTEM's
// alone (owner and access-control list, none inherited); a saved state
// that someone else could change is not put back (PutBack::untrusted).
//
// When the saved state of an interrupted run was made; nothing when there
// is no saved state.
bool HasSavedState(std::wstring& savedAt);

// Why the machine cannot be saved and put back exactly; empty when it can.
// Looked at before anything changes.
std::vector<std::wstring> SaveProblems();

// Saves what the tests change, and moves aside the folders and files they
// would overwrite.  On a failure it prints the reason, puts back what it
// had done, and gives false.
bool SaveState();

enum class PutBack {
    done,           // everything is back, the saved state deleted
    notAsItWas,     // WIN.INI's section differs (the lines are printed); the
                    // saved state is deleted all the same, or every later
                    // run would stop at it
    keptForLater,   // something could not be put back: the saved state stays
    stateMissing,   // there was no saved state to put back
    otherUser,      // the saved state is another account's (its HKCU keys)
    untrusted,      // others than the administrators may change the saved state
};

// Puts back what the saved state holds, prints a line saying so, and
// deletes the saved state.  When something cannot be put back it prints
// what.  `leftovers` empty: the runner's own run ends, and what the tests
// made in their places is deleted.  Otherwise the state is an earlier
// run's: its test program still running is ended first, and whatever is
// in the places now is moved into the folder `leftovers` (results\...),
// never deleted: a person may have written there since.
PutBack RestoreState(const std::wstring& leftovers = L"");

// Records in the saved state the test program just started, by its id and
// start time, so that the next run can end it if this runner is killed
// and nothing else does (RestoreState).
void RecordProgram(HANDLE process, DWORD id);

// Whether WIN.INI has a [Tallowmere] section, an empty one or one of
// comments only included: the host suite is set up here.
bool HostConfigured();

// The folders and files the tests make, for the refusal's text.
std::vector<std::wstring> Places();

// The registry keys the tests write on this platform, as "HKCU\..." text.
std::vector<std::wstring> KeyNames();

}  // namespace kit
