#include "RunLock.h"

namespace {

// In the namespace of the logon session (Local\): the runs of one user.
constexpr char kRunLockName[] = "Local\\Vantorelle.KindharbourAddon.Run";

}  // namespace

CRunLock::CRunLock() : m_hMutex(CreateMutexA(nullptr, FALSE, kRunLockName)) {}

CRunLock::~CRunLock()
{
    if (m_bOwned)
        ReleaseMutex(m_hMutex);
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

bool CRunLock::Acquire()
{
    if (!m_hMutex)
        return false;
    const DWORD result = WaitForSingleObject(m_hMutex, 0);
    m_bOwned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return m_bOwned;
}
