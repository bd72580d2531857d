// A virus scanner that opens the installer's new temporary file (khb*.tmp in
// the software folder) right after the installer has written and closed it,
// and holds it for a while without letting anyone delete or rename it: the
// installer's ReplaceFile then meets a sharing violation.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "Wait.h"

namespace e2e {

class VirusScanner {
public:
    // Watches for a temporary file of `size` bytes, the new content, for
    // up to `watch`, and holds it for `holdMilliseconds` once it is written.
    VirusScanner(size_t size, unsigned long holdMilliseconds, Duration watch = kPatience);
    ~VirusScanner();
    VirusScanner(const VirusScanner&) = delete;
    VirusScanner& operator=(const VirusScanner&) = delete;

    // True while it holds the file.
    bool Holding() const { return m_holding; }
    // Waits until the scanner has let go (or given up) and tells whether it
    // held the file.
    bool Held();
    // The file it held, once it has let go; empty when it held none.
    std::string Name();

private:
    std::thread m_thread;
    std::string m_name;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_holding{false};
};

}  // namespace e2e
