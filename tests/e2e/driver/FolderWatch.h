// The names of the files created in a folder, from the moment the watch is
// made: a file that a program creates and removes again between two looks
// is still reported, so a thread of the test never misses its moment by
// polling too late.  ReadDirectoryChangesW, overlapped: the system collects
// the changes while nobody waits for them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The names (without the folder) created or renamed into the folder
    // since the last call, waiting up to `milliseconds` for the first.
    // Where the system's buffer overflowed, every name now in the folder.
    std::vector<std::string> NewNames(DWORD milliseconds);

private:
    void Arm();

    std::string m_folder;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    OVERLAPPED m_overlapped{};
    std::vector<DWORD> m_buffer;  // DWORD-aligned, as the call needs
    bool m_armed = false;
};

}  // namespace e2e
