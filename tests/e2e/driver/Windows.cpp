#include "Windows.h"

#include <algorithm>
#include <mutex>

namespace e2e {

namespace {

// Cross-process messages are sent with a time-out, so a hung program under
// test fails the test instead of hanging it.  Not SMTO_ABORTIFHUNG: a
// program busy for a few seconds on a loaded machine (emulated, beside other
// lanes) is slow, not hung, and the time-out grows with KH_E2E_PATIENCE.
const UINT kSendTimeoutMs = static_cast<UINT>(Patience(Duration{5000}).count());

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs,
                             &result))
        Fail("window " + std::to_string(reinterpret_cast<UINT_PTR>(window)) +
                 " did not answer message " + std::to_string(message),
             true);
    return static_cast<LRESULT>(result);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!PostMessageA(window, message, wParam, lParam))
        Fail("cannot post message " + std::to_string(message), true);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<HWND> Dialogs(DWORD processId)
{
    std::vector<HWND> dialogs;
    for (HWND window : VisibleWindows(processId))
        if (ClassName(window) == "#32770")
            dialogs.push_back(window);
    return dialogs;
}

HWND FindDialog(DWORD processId, const std::string& caption)
{
    for (HWND dialog : Dialogs(processId))
        if (Text(dialog) == caption)
            return dialog;
    return nullptr;
}

HWND WaitForDialog(const Process& process, const std::string& caption, Duration timeout)
{
    // A program that has ended shows nothing more: no need to wait it out.
    HWND found = nullptr;
    PollUntil(
        [&] {
            found = FindDialog(process.Id(), caption);
            return found || process.HasExited();
        },
        timeout);
    if (found)
        return found;
    std::string showing;
    for (HWND dialog : Dialogs(process.Id()))
        showing += " " + Quoted(Text(dialog));
    Fail("no dialog " + Quoted(caption) + " appeared within " + std::to_string(timeout.count()) +
         " ms; showing:" + (showing.empty() ? " none" : showing) +
         (process.HasExited() ? "; the program has ended" : ""));
}

namespace {

struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window))
        search.found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> VisibleWindows(DWORD processId)
{
    WindowSearch search{processId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

WindowlessRun RunWithoutWindows(const std::string& program, const std::string& arguments,
                                const std::string& folder, Duration timeout)
{
    // A program started inherits every inheritable handle of the test
    // program at that moment: two runs started at once from two threads
    // would each hold the other's write end, and neither output would end
    // before both programs had.  One start at a time, each pipe's write
    // end closed here before the next is made.
    static std::mutex starting;
    std::unique_lock<std::mutex> startingOne(starting);
    OutputPipe pipe;
    Process process = Process::Start(program, arguments, folder, pipe.WriteEnd());
    pipe.CloseWriteEnd();
    startingOne.unlock();
    return WatchWithoutWindows(process, pipe, timeout);
}

WindowlessRun WatchWithoutWindows(const Process& process, OutputPipe& pipe, Duration timeout)
{
    WindowlessRun run;
    run.processId = process.Id();
    std::vector<HWND> seen;
    bool open = true;
    const bool ended = PollUntil(
        [&] {
            for (HWND window : VisibleWindows(process.Id())) {
                if (std::find(seen.begin(), seen.end(), window) == seen.end()) {
                    seen.push_back(window);
                    run.windows.push_back(ClassName(window) + " " + Quoted(Text(window)));
                }
            }
            open = pipe.Drain();
            return process.HasExited() && !open;
        },
        timeout);
    run.output = pipe.Text();
    if (!ended)
        Fail("the program did not end, or its output did not, within " +
             std::to_string(timeout.count()) + " ms; output so far: " + Quoted(run.output));
    run.exitCode = process.WaitForExit();
    return run;
}

void WaitUntilClosed(HWND window, Duration timeout)
{
    if (!PollUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout))
        Fail("window " + Quoted(Text(window)) + " was still open after " +
             std::to_string(timeout.count()) + " ms");
}

std::string Text(HWND window)
{
    const auto length = static_cast<size_t>(Send(window, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    const auto copied = static_cast<size_t>(
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied < length ? copied : length);
    return text;
}

std::string ClassName(HWND window)
{
    char name[256];
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? length : 0);
}

LONG_PTR Style(HWND window) { return GetWindowLongPtrA(window, GWL_STYLE); }
LONG_PTR ExStyle(HWND window) { return GetWindowLongPtrA(window, GWL_EXSTYLE); }
bool IsVisible(HWND window) { return IsWindowVisible(window) != FALSE; }
bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

HWND Item(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        Fail("dialog " + Quoted(Text(dialog)) + " has no control " + std::to_string(id));
    return item;
}

std::string ItemText(HWND dialog, int id) { return Text(Item(dialog, id)); }

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

HWND FocusedControl(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void Click(HWND dialog, int buttonId)
{
    Post(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
         reinterpret_cast<LPARAM>(Item(dialog, buttonId)));
}

void SysCommand(HWND window, WPARAM command) { Post(window, WM_SYSCOMMAND, command, 0); }

void PressKey(HWND dialog, UINT virtualKey)
{
    // Right after another window of the program closed, the focus may still
    // name that window until the dialog gets it back.
    HWND target = nullptr;
    if (!PollUntil(
            [&] {
                target = FocusedControl(dialog);
                return target == dialog || IsChild(dialog, target);
            },
            kPatience))
        Fail("dialog " + Quoted(Text(dialog)) + " did not get the keyboard focus");
    const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    Post(target, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
    Post(target, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | (3u << 30));
}

}  // namespace e2e
