/*
 * Turns Win32 error codes into text; SystemErrorLine trims what FormatSystemError returns.
 */
#include "SystemError.h"

std::string FormatSystemError(DWORD error)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // FormatMessage allocates the buffer here, so the text is copied out before LocalFree; a
    // failed call gives length 0 and an empty string.
    std::string text = length && buffer ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    return text;
}

std::string SystemErrorLine(DWORD error)
{
    std::string text = FormatSystemError(error);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "Error " + std::to_string(error) + "." : text;
}
