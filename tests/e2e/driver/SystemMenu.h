// The system menu of a window of another process.  A menu handle of another
// process gives nothing under Wine (GetSystemMenu returns null), so the
// menu is read inside the program: a WH_GETMESSAGE hook from e2e_probe.dll,
// which Windows and Wine load into the program's thread, answers a request
// message by writing the items to kSystemMenuFile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

inline constexpr char kSystemMenuRequest[] = "Kindharbour.e2e.ReadSystemMenu";
// In a folder of its own, as kOpenedLog is.
inline constexpr char kSystemMenuFile[] = "C:\\e2e\\probe\\systemmenu.txt";
inline constexpr char kProbeHookName[] = "ProbeGetMessage";

struct MenuItem {
    UINT id;
    bool separator;
    std::string text;  // as stored, with its "&" and any "\t" accelerator text
};

// The items of the window's system menu, in order; e2e_probe.dll must lie
// beside the test program.
std::vector<MenuItem> SystemMenu(HWND window);

}  // namespace e2e
