/*
 * Fetches the system's message for an error code, either as it comes or with trailing line ends
 * and blanks cut off.
 */
#include "SystemText.h"

namespace e2e {

std::string SystemText(DWORD code)
{
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // text is still null when FormatMessageA fails, so an unknown code gives an empty string.
    const std::string result = text ? text : "";
    LocalFree(text);
    return result;
}

std::string SystemTextWithoutLineEnd(DWORD code)
{
    std::string text = SystemText(code);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace e2e
