// Loaded into a program under test by the driver's WH_GETMESSAGE hook (see
// SystemMenu.h): answers the request message by writing the items of the
// target window's system menu to kSystemMenuFile, one "id<TAB>separator<TAB>
// text" line each.  Written to a temporary name and renamed, so that the
// driver never reads half a file.
#include <windows.h>

#include <string>

#include "SystemMenu.h"

namespace {

std::string DescribeSystemMenu(HWND window)
{
    std::string lines;
    HMENU menu = GetSystemMenu(window, FALSE);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        char text[512] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, i, TRUE, &info))
            continue;
        lines += std::to_string(info.wID) + "\t" + ((info.fType & MFT_SEPARATOR) ? "1" : "0") +
                 "\t" + text + "\n";
    }
    return lines;
}

void Report(const std::string& lines)
{
    const std::string temporary = std::string(e2e::kSystemMenuFile) + ".tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExA(temporary.c_str(), e2e::kSystemMenuFile, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeGetMessage(int code, WPARAM wParam,
                                                                   LPARAM lParam)
{
    static const UINT request = RegisterWindowMessageA(e2e::kSystemMenuRequest);
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == request) {
        Report(DescribeSystemMenu(message->hwnd));
        message->message = WM_NULL;  // the program itself never sees the request
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
