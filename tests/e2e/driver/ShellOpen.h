// What the shell's "open" verb was asked to open.  The recorder program is
// registered as the "open" command of the web schemes, so addresses go to
// it instead of a browser; it appends each one as a line to kOpenedLog.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// In a folder of its own, which a standard user's stand-in may be let
// write (StandardUser.h) without being let write anything else of C:\e2e.
inline constexpr char kOpenedLog[] = "C:\\e2e\\stand-in\\opened.txt";

// The donation page the launcher opens when its settings name no other,
// written out here, not taken from the launcher's sources.
inline const std::string kBuiltInAddress =
    "https://donate.kindharbour.org/plnext/KHDonation/Initialize.action"
    "?LANGUAGE=GB&PROVIDER_GDS_ID=9Y&SITE=KHKHKHKH&DONOR_COUNTRY_CODE=US&LAYOUT_TYPE=1";

// The address RegisterOpenRecorder opens once to see that the stand-in
// gets it (.invalid: no browser could ever load it).
inline constexpr char kStandInCheckAddress[] = "https://stand-in-check.invalid/e2e";

// Registers recorderProgram as the "open" command of http and https.
// Under Wine for the whole prefix, under HKEY_LOCAL_MACHINE: Wine keeps
// starting its own browser bridge when the scheme is registered for the
// user alone.  On Windows for the user alone (see OpenCommandKeys).
// The first call in a test program then opens kStandInCheckAddress through
// the shell and fails, with the reason, unless the stand-in recorded it;
// every later call fails with the same reason.
void RegisterOpenRecorder(const std::string& recorderProgram);

// Leaves the shell without a program for the scheme's addresses.  Under
// Wine the scheme's registration is deleted (HKEY_LOCAL_MACHINE, where the
// prefix and RegisterOpenRecorder keep it).  On Windows, where that would
// delete the machine's own registration, the user's "open" commands name a
// program that does not exist.  RegisterOpenRecorder puts it back.
void UnregisterScheme(const std::string& scheme);

// On Windows, the keys under HKEY_CURRENT_USER\Software\Classes whose
// "command" key the shell takes for the scheme's "open": the scheme's own
// (all that Windows 7 looks at), and the ProgId the user chose for the
// scheme (Windows 8 and later follow the user's choice, driver/UrlChoice.h,
// before the scheme's key).
// A per-user key hides the machine's key of the same name in
// HKEY_CLASSES_ROOT, values and all, so a DelegateExecute of the machine's
// command does not reach it.
std::vector<std::string> OpenCommandKeys(const std::string& scheme);

// The addresses recorded since the last ClearOpened, in order.  Only
// complete once the processes that opened them have ended (see
// Process::WaitForAllToEnd).
std::vector<std::string> Opened();
void ClearOpened();

}  // namespace e2e
