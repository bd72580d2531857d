// What the shell's "open" verb was asked to open.  The recorder program is
// registered as the "open" command of the web schemes, so addresses go to
// it instead of a browser; it appends each one as a line to kOpenedLog.
#pragma once

#include <string>
#include <vector>

namespace e2e {

inline constexpr char kOpenedLog[] = "C:\\e2e\\opened.txt";

// The donation page the launcher opens when its settings name no other,
// written out here, not taken from the launcher's sources.
inline const std::string kBuiltInAddress =
    "https://donate.kindharbour.org/plnext/KHDonation/Initialize.action"
    "?LANGUAGE=GB&PROVIDER_GDS_ID=9Y&SITE=KHKHKHKH&DONOR_COUNTRY_CODE=US&LAYOUT_TYPE=1";

// Registers recorderProgram as the "open" command of http and https for the
// whole prefix.  Under HKEY_LOCAL_MACHINE: Wine keeps starting its own
// browser bridge when the scheme is registered for the user alone.
void RegisterOpenRecorder(const std::string& recorderProgram);

// Takes the scheme's registration away (HKEY_LOCAL_MACHINE, where the
// prefix and RegisterOpenRecorder keep it): the shell then has no program
// for its addresses.  RegisterOpenRecorder puts it back.
void UnregisterScheme(const std::string& scheme);

// The addresses recorded since the last ClearOpened, in order.  Only
// complete once the processes that opened them have ended (see
// Process::WaitForAllToEnd).
std::vector<std::string> Opened();
void ClearOpened();

}  // namespace e2e
