/*
 * Reads the system menu of another process's window by having that process write it to a file.
 * SystemMenu deletes any old report, hooks the window's thread, posts the request and polls for
 * the report, which Parse then turns into items. The order matters: a report left from an earlier
 * call would pass for the answer, and a request taken from the queue before the hook is set would
 * go unanswered.
 */
#include "SystemMenu.h"

#include <optional>

#include "Files.h"
#include "Process.h"
#include "Wait.h"

namespace e2e {

namespace {

// Keeps the hook installed for exactly as long as the object lives. Not copyable, since two owners
// would unhook the same handle twice.
class Hook {
public:
    Hook(HMODULE probe, DWORD threadId)
    {
        auto proc = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(probe, kProbeHookName)));
        if (!proc)
            Fail("e2e_probe.dll has no " + std::string(kProbeHookName), true);
        m_hHook = SetWindowsHookExA(WH_GETMESSAGE, proc, probe, threadId);
        if (!m_hHook)
            Fail("cannot hook the program's thread", true);
    }
    ~Hook() { UnhookWindowsHookEx(m_hHook); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

private:
    HHOOK m_hHook;
};

// "id<TAB>separator<TAB>text" a line; the text may hold tabs itself.
std::vector<MenuItem> Parse(const std::string& bytes)
{
    std::vector<MenuItem> items;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        // On a last line without a newline, end is npos; the count is then larger than what is
        // left, and substr takes the rest.
        const std::string line = bytes.substr(start, end - start);
        const size_t tab1 = line.find('\t');
        // Without a first tab, tab1 + 1 wraps round to 0, so this search is still valid and the
        // check below catches the miss.
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            Fail("unreadable system-menu line: " + line);
        // Only the first two tabs divide the line: "7<TAB>0<TAB>&Open<TAB>F3" gives id 7,
        // separator false and text "&Open<TAB>F3".
        items.push_back({static_cast<UINT>(std::stoul(line.substr(0, tab1))),
                         line.substr(tab1 + 1, tab2 - tab1 - 1) == "1", line.substr(tab2 + 1)});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return items;
}

// The report, once it is there and whole.  The probe renames its finished
// file into place, and for a moment after the rename it still holds the
// file without sharing (seen under Wine, under load): that moment is "not
// yet", not a failure.
std::optional<std::string> FinishedReport()
{
    HANDLE file = CreateFileA(kSystemMenuFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        return std::nullopt;
    // The handle only tested for the sharing violation; after any other outcome ReadBytes decides
    // the result.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ReadBytes(kSystemMenuFile);
}

}  // namespace

std::vector<MenuItem> SystemMenu(HWND window)
{
    const std::string probePath = PathFromTestProgram("e2e_probe.dll");
    HMODULE probe = LoadLibraryA(probePath.c_str());
    if (!probe)
        Fail("cannot load " + probePath, true);
    // Declared outside the block, which ends the hook before FreeLibrary gives up this process's
    // hold on the DLL.
    std::optional<std::string> bytes;
    {
        const std::string report = kSystemMenuFile;
        MakeFolders(report.substr(0, report.find_last_of('\\')));
        DeleteIfAny(kSystemMenuFile);
        Hook hook(probe, GetWindowThreadProcessId(window, nullptr));
        if (!PostMessageA(window, RegisterWindowMessageA(kSystemMenuRequest), 0, 0))
            Fail("cannot post the system-menu request", true);
        PollUntil([&] { return (bytes = FinishedReport()).has_value(); }, kPatience);
    }
    FreeLibrary(probe);
    if (!bytes)
        Fail("the program did not report its system menu within " +
             std::to_string(kPatience.count()) + " ms");
    return Parse(*bytes);
}

}  // namespace e2e
