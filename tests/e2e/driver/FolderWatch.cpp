/*
 * Keeps one overlapped ReadDirectoryChangesW call pending on a folder and turns the changes it
 * collects into file names. The constructor opens the folder and arms the first call; NewNames
 * waits for that call to end, arms the next and then decodes what the ended one brought. While
 * m_armed is true the buffer, the event and the OVERLAPPED are in the system's use.
 */
#include "FolderWatch.h"

#include "Files.h"
#include "Wait.h"

namespace e2e {

FolderWatch::FolderWatch(const std::string& folder) : m_folder(folder), m_buffer(16384)
{
    // CreateFile opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    m_handle = CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        Fail("cannot watch " + folder, true);
    m_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_event)
        Fail("cannot make an event", true);
    Arm();
}

FolderWatch::~FolderWatch()
{
    if (m_armed) {
        // The system writes into the buffer until the call has ended.
        CancelIo(m_handle);
        DWORD ignored = 0;
        GetOverlappedResult(m_handle, &m_overlapped, &ignored, TRUE);
    }
    CloseHandle(m_event);
    CloseHandle(m_handle);
}

void FolderWatch::Arm()
{
    ResetEvent(m_event);
    m_overlapped = OVERLAPPED{};
    m_overlapped.hEvent = m_event;
    if (!ReadDirectoryChangesW(m_handle, m_buffer.data(), static_cast<DWORD>(m_buffer.size() * sizeof(DWORD)),
                               FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &m_overlapped, nullptr))
        Fail("cannot watch " + m_folder, true);
    m_armed = true;
}

std::vector<std::string> FolderWatch::NewNames(DWORD milliseconds)
{
    std::vector<std::string> names;
    // On a timeout the call stays pending, so a later change is still reported by the next
    // NewNames.
    if (WaitForSingleObject(m_event, milliseconds) != WAIT_OBJECT_0)
        return names;
    DWORD bytes = 0;
    // This call has ended: should Arm fail below, the destructor must not wait for one that never
    // began.
    m_armed = false;
    if (!GetOverlappedResult(m_handle, &m_overlapped, &bytes, FALSE))
        bytes = 0;
    // Copied first, since Arm gives the same buffer back to the system.
    const std::vector<DWORD> changes(m_buffer.begin(), m_buffer.end());
    Arm();
    if (bytes == 0) {
        // More changes than the buffer holds: what is there now.
        for (const std::string& name : Names(m_folder, "*"))
            names.push_back(name);
        return names;
    }
    const BYTE* at = reinterpret_cast<const BYTE*>(changes.data());
    for (;;) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        if (change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_RENAMED_NEW_NAME) {
            // FileNameLength counts bytes, and no NUL ends the name: 12 bytes are 6 UTF-16 units.
            const int wideLength = static_cast<int>(change->FileNameLength / sizeof(WCHAR));
            const int length = WideCharToMultiByte(CP_ACP, 0, change->FileName, wideLength, nullptr, 0,
                                                   nullptr, nullptr);
            std::string name(length, '\0');
            WideCharToMultiByte(CP_ACP, 0, change->FileName, wideLength, name.data(), length, nullptr,
                                nullptr);
            names.push_back(name);
        }
        if (change->NextEntryOffset == 0)
            break;
        // The offset is in bytes from the start of this record.
        at += change->NextEntryOffset;
    }
    return names;
}

}  // namespace e2e
