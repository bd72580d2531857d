// The runner's own lines: to a console as UTF-16 (any language's file
// names show as they are), to a pipe or a file as UTF-8.  The test programs
// write to the same console or pipe themselves.
#pragma once

#include <windows.h>

#include <string>

namespace kit {

// Writes the line and CR LF.
void Print(const std::wstring& line);

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The system's text for a Win32 error, with its number:
// "Access is denied. (error 5)".
std::wstring SystemMessage(DWORD error);

}  // namespace kit
