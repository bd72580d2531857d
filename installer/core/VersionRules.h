// Version thresholds of the host products.  Versions are compared as texts,
// byte by byte, not as numbers: that is how the host's own version strings
// have always been judged, so "10.0" counts as older than "3.50".
// Portable: no windows.h.
#pragma once

#include <string_view>

// Byte-wise comparison in character-code order, a prefix counting as
// smaller: negative, zero or positive.
int CompareText(std::string_view a, std::string_view b);

// A cadrel.exe whose file version begins below "03" belongs to the terminal
// application on its own, not to the toolbar application.
bool IsTerminalCadrel(std::string_view fileVersion);

// The terminal application from product version "3.50" on.
bool IsSupportedTerminalVersion(std::string_view productVersion);
