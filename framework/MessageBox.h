// Message boxes of the programs: owned by the main window, captioned with
// the application name, with the exclamation icon unless the caller names
// another.
#pragma once

#include <windows.h>

int AfxMessageBox(const char* text, UINT nType = MB_OK);
