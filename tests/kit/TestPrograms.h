// The kit's test programs (tests\e2e\e2e_*.exe), each run to its end or
// its time limit, with its output on the runner's console and its report
// written to results\.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ResultCount.h"

namespace kit {

// The names (without ".exe") of the test programs in the folder, in the
// order of their names: a test program added to the build joins the kit
// by its name alone.
std::vector<std::wstring> ListTestPrograms(const std::wstring& folder);

struct Started {
    ProgramRun run;
    bool interrupted = false;  // the interrupt event came first: the program was stopped
};

// Lists the cases of folder\name.exe (--gtest_list_tests), then runs it in
// its own folder with --gtest_output=xml:report, both with an environment
// without GoogleTest's variables, and waits up to kTimeLimitMinutes for the
// two together, or until `interrupt` is set.  The program is recorded in
// the saved state while it runs (SavedState.h: RecordProgram).  With
// useJob, the program and everything it starts run in a job object that
// is ended with it, so that nothing it started outlives it.
Started RunTestProgram(const std::wstring& folder, const std::wstring& name, const std::wstring& report,
                       HANDLE interrupt, bool useJob);

}  // namespace kit
