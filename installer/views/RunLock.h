// One run of the installer at a time in this logon session, dialog or
// command line, so that two runs never edit the same host files at once: a
// named mutex, held from Acquire until the object goes.  A run that ended
// without releasing it (killed) leaves it abandoned, and the next run takes
// it over.
#pragma once

#include <windows.h>

class CRunLock {
public:
    CRunLock();
    ~CRunLock();
    CRunLock(const CRunLock&) = delete;
    CRunLock& operator=(const CRunLock&) = delete;

    // False when another run holds the lock, or when the mutex cannot be had
    // at all (a foreign object of its name): then no run can be sure to be
    // alone either.
    bool Acquire();

private:
    HANDLE m_hMutex;
    bool m_bOwned = false;
};
