// Conversions between the narrow text of files and the UTF-16 working text
// of the toolbar document.
#pragma once

#include <string>

#include "ToolbarText.h"

// The current thread's ANSI code page where the system has one (NT 5 and
// later), else the default ANSI code page of the thread's locale, else the
// system's.
unsigned ConversionCodePage();

// Characters without a narrow form become the code page's default character.
toolbar::Text ToWide(const std::string& narrow);
std::string ToNarrow(const toolbar::Text& wide);
