// The system's text for a Win32 error code, as FormatMessage gives it
// (usually ending with CR LF); empty when the system has none.
#pragma once

#include <windows.h>

#include <string>

std::string FormatSystemError(DWORD error);
// The same without its line end, for a text that goes on after it; where
// the system has no text, "Error N.".
std::string SystemErrorLine(DWORD error);
