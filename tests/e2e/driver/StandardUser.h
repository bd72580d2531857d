// A standard user's token for the programs under test.  The kit's runner
// and its test programs run elevated, but the launcher is started by the
// host for whoever is logged on, mostly users without administrators'
// rights: its cases also run with the token Windows gives such a user's
// programs.  That token is made here from the test program's own, filtered
// as User Account Control filters an administrator's for programs started
// without elevation: the administrators' groups for denying only, no
// privileges beyond a standard user's, medium integrity.  The test program
// itself keeps its rights for the fixtures.
//
// Wine takes the token but enforces none of it (no access rights, and it
// keeps every privilege and the integrity level): there the launcher writes
// wherever an administrator could.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// The filtered token, a primary token for CreateProcessAsUser; made on
// first use and kept for the test program's life.  A Failure where the
// system refuses to make it.
HANDLE StandardUserToken();

// What the token holds, as Windows reports it: whether it holds the
// Administrators group for granting access (not for denying only), its
// integrity level (the label's RID,
// SECURITY_MANDATORY_MEDIUM_RID for a standard user), and the names of the
// privileges it holds.
struct TokenFacts {
    bool administrator;
    DWORD integrity;
    std::string privileges;  // "SeChangeNotifyPrivilege SeShutdownPrivilege ...", sorted
};
TokenFacts FactsOf(HANDLE token);

// Lets the token's user create, change and delete files in folder and
// everything below it: for a folder of the tests' own making in C:\e2e
// where the standard user's programs write (the software folder, the
// stand-in's and the probe's), and from which no elevated test starts a
// program.
void LetStandardUserWrite(const std::string& folder);

}  // namespace e2e
