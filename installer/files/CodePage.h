// Conversions between narrow and wide text: the text of the toolbar
// document, and paths.
#pragma once

#include <string>

#include "core/ToolbarText.h"

// The code page of the document's narrow text: the current thread's ANSI
// code page where the system has one (NT 5 and later), else the default
// ANSI code page of the thread's locale, else the system's.
unsigned ConversionCodePage();

// The document's text through the conversion code page.  Characters
// without a narrow form become the code page's default character; bytes
// that are no character of the code page become a replacement character.
toolbar::Text ToWide(const std::string& narrow);
std::string ToNarrow(const toolbar::Text& wide);

// Whether narrow text comes back byte for byte from ToWide and then
// ToNarrow: false for bytes that are no character of the conversion code
// page (a lead byte without its trail byte in a double-byte code page, an
// undefined byte).  A narrow document that does not round-trip must never
// be rewritten from its working text.  Embedded NUL bytes round-trip here;
// whether the text holds any is a separate question.
bool RoundTrips(const std::string& narrow);

// Paths to and from the ANSI (-A) functions of Windows, which take them in
// the system's ANSI code page (CP_ACP) whatever the thread's locale: a path
// converted through the document's code page would name another file on a
// machine whose format locale differs from its system locale.  Characters
// that the ANSI code page lacks become its default character: a path
// meant for an -A function cannot hold them anyway.
std::wstring PathToWide(const std::string& path);
std::string PathFromWide(const std::wstring& path);
