// Line ends of text-mode files, as the C runtime's text mode has them:
// in memory a line ends in LF, on disk in CR LF.  Portable: no windows.h.
#pragma once

#include <string>
#include <string_view>

// Every LF becomes CR LF on the way to disk.
std::string TextToDisk(std::string_view text);

// Every CR LF pair becomes LF on the way from disk; a lone CR stays.
std::string TextFromDisk(std::string_view bytes);
