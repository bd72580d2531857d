// Why the shell could not open the donation page.  Portable: no windows.h.
#pragma once

#include <cstdint>

// The system error code whose text the failure box gives as the reason,
// from what a failed ShellExecuteEx left: its last error where it set one;
// else the SE_ERR_* code it put in hInstApp, as the system error that code
// stands for (SE_ERR_NOASSOC as ERROR_NO_ASSOCIATION, SE_ERR_FNF as
// ERROR_FILE_NOT_FOUND, ...); else ERROR_UNIDENTIFIED_ERROR.  Never 0: the
// text of a success is no reason for a failure.  Pass the last error read
// right after the call, with the last error cleared right before it: an
// earlier call's error is no reason either.
unsigned long PageNotOpenedReason(unsigned long lastError, std::uintptr_t instApp);
