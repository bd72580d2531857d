#include "VirusScanner.h"

#include <windows.h>

#include "Wait.h"
#include "Workstation.h"

namespace e2e {

namespace {

bool IsTemporaryFile(const std::string& name)
{
    return name.size() > 7 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), 3, "khb", 3) ==
                                  CSTR_EQUAL &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str() + name.size() - 4, 4, ".tmp", 4) ==
               CSTR_EQUAL;
}

}  // namespace

VirusScanner::VirusScanner(size_t size, unsigned long holdMilliseconds, Duration watch)
    : m_watch(std::make_unique<FolderWatch>(kSwDir))
{
    m_thread = std::thread([this, size, holdMilliseconds, watch] { Scan(size, holdMilliseconds, watch); });
}

VirusScanner::~VirusScanner()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void VirusScanner::Scan(size_t size, unsigned long holdMilliseconds, Duration watch)
{
    const ULONGLONG deadline = GetTickCount64() + watch.count();
    while (GetTickCount64() < deadline && !m_stop) {
        // Short waits, so that a scanner no longer wanted ends soon.
        for (const std::string& name : m_watch->NewNames(50)) {
            if (IsTemporaryFile(name) &&
                HoldWhenWritten(std::string(kSwDir) + name, size, deadline, holdMilliseconds))
                return;
        }
    }
}

// Opens the file as soon as the installer has closed it (it writes the file
// without sharing) and holds it.  False when the file went first, or turned
// out to be another file than the one looked for.
bool VirusScanner::HoldWhenWritten(const std::string& name, size_t size, ULONGLONG deadline,
                                   unsigned long holdMilliseconds)
{
    while (GetTickCount64() < deadline && !m_stop) {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_SHARING_VIOLATION)
                return false;
            continue;
        }
        LARGE_INTEGER written{};
        GetFileSizeEx(file, &written);
        if (written.QuadPart == 0) {
            // Made by GetTempFileName and not yet opened by the installer:
            // let it have the file, and come back once it is written.
            CloseHandle(file);
            Sleep(1);
            continue;
        }
        if (size != 0 && static_cast<size_t>(written.QuadPart) != size) {
            CloseHandle(file);
            return false;
        }
        m_name = name;
        m_held = true;
        m_holding = true;
        Sleep(holdMilliseconds);
        m_holding = false;
        CloseHandle(file);
        return true;
    }
    return false;
}

bool VirusScanner::Held()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_held;
}

std::string VirusScanner::Name()
{
    Held();
    return m_name;
}

}  // namespace e2e
