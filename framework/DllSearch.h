// Where the programs look for DLLs that are loaded by name.
#pragma once

// Takes the program's own folder and the current folder out of the DLL
// search, so that a DLL planted beside the program (in a download folder,
// on a share) is never loaded in place of the system's.  Call it first
// thing, before anything loads a DLL.
//
// Uses SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) where the
// system has it: looked up at run time, since Vista and Windows 7 without
// KB2533623 lack it and a static import would keep the program from
// starting there.  Elsewhere, or when the call fails, SetDllDirectory("")
// at least takes the current folder out.  Returns true when DLLs now come
// from the system folder only.
bool RestrictDllSearch();
