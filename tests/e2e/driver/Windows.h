// Reading and operating the windows of a program under test from the test
// program, another process: only messages that Windows (and Wine) carry
// between processes are used.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Process.h"
#include "Wait.h"

namespace e2e {

// The id of a message box's text control.
inline constexpr int kMessageBoxTextId = 0xFFFF;

// The visible top-level dialogs (class "#32770") of a process, message
// boxes included, in Z order (topmost first).
std::vector<HWND> Dialogs(DWORD processId);

// The visible top-level dialog of the process with this caption, or null.
HWND FindDialog(DWORD processId, const std::string& caption);

// Waits for that dialog; fails, naming the captions that were showing
// instead, on the time-out or as soon as the program has ended.
HWND WaitForDialog(const Process& process, const std::string& caption,
                   Duration timeout = kPatience);

// The visible top-level windows of a process, of any class.
std::vector<HWND> VisibleWindows(DWORD processId);

// A run of a program that must show no window at all.
struct WindowlessRun {
    DWORD processId = 0;
    DWORD exitCode = 0;
    std::string output;                // its standard output and standard error
    std::vector<std::string> windows;  // each window it showed: class and caption
};

// Starts the program with its standard output into a pipe, and reads the
// pipe and looks for its windows every few milliseconds until it has ended.
WindowlessRun RunWithoutWindows(const std::string& program, const std::string& arguments,
                                const std::string& folder = "", Duration timeout = kPatience);
// The same for a program already started with the pipe's write end.
WindowlessRun WatchWithoutWindows(const Process& process, OutputPipe& pipe,
                                  Duration timeout = kPatience);

// Waits until the window is gone or hidden.
void WaitUntilClosed(HWND window, Duration timeout = kPatience);

// The window's text, read with WM_GETTEXT (whole, whatever its length).
std::string Text(HWND window);
std::string ClassName(HWND window);
LONG_PTR Style(HWND window);
LONG_PTR ExStyle(HWND window);
bool IsVisible(HWND window);
bool IsEnabled(HWND window);

// The control with this id; fails when the dialog has none.
HWND Item(HWND dialog, int id);
std::string ItemText(HWND dialog, int id);

// The child windows in creation order, which for a dialog is the order of
// its template: the way to reach controls that share an id such as -1.
std::vector<HWND> Children(HWND parent);

// The control holding the keyboard focus in the window's thread, or null.
HWND FocusedControl(HWND window);

// The dialog's button clicked: BN_CLICKED from that id, as the button itself
// sends it.  Posted, so that a handler that runs a modal loop does not block
// the test.
void Click(HWND dialog, int buttonId);

// A system-menu command (SC_CLOSE, or an item the program added), posted.
void SysCommand(HWND window, WPARAM command);

// A key pressed and released on the control that has the focus, posted to
// its thread's queue, where the dialog's message loop finds it: the way
// Enter and Esc reach IsDialogMessage.
void PressKey(HWND dialog, UINT virtualKey);

}  // namespace e2e
