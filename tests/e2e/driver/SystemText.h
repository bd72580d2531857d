// The system's own texts for error codes, as this machine words them: Wine's
// texts are not Windows' texts, and a test that expects one builds it here.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// As FormatMessage gives it, with its line end.
std::string SystemText(DWORD code);
// The same without the line end and blanks after it, as a one-line message
// shows it.
std::string SystemTextWithoutLineEnd(DWORD code);

}  // namespace e2e
