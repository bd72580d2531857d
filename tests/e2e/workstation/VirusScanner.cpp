#include "VirusScanner.h"

#include <windows.h>

#include "Wait.h"
#include "Workstation.h"

namespace e2e {

VirusScanner::VirusScanner(size_t size, unsigned long holdMilliseconds, Duration watch)
{
    m_thread = std::thread([this, size, holdMilliseconds, watch] {
        const ULONGLONG deadline = GetTickCount64() + watch.count();
        while (GetTickCount64() < deadline && !m_stop) {
            WIN32_FIND_DATAA entry;
            HANDLE search = FindFirstFileA((std::string(kSwDir) + "khb*.tmp").c_str(), &entry);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            FindClose(search);
            if (entry.nFileSizeLow != size)
                continue;
            const std::string name = std::string(kSwDir) + entry.cFileName;
            HANDLE file = INVALID_HANDLE_VALUE;
            // The installer writes it without sharing: the first open
            // that succeeds comes right after its closing.
            while (file == INVALID_HANDLE_VALUE && GetTickCount64() < deadline) {
                file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION)
                    break;
            }
            if (file == INVALID_HANDLE_VALUE)
                continue;
            m_name = name;
            m_held = true;
            m_holding = true;
            Sleep(holdMilliseconds);
            m_holding = false;
            CloseHandle(file);
            return;
        }
    });
}

VirusScanner::~VirusScanner()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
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
