/*
 * Converts between narrow strings and UTF-16 through the code page that ConversionCodePage picks
 * anew on each call. Both directions ask the system twice: first for the length, then to fill a
 * string of exactly that size.
 */
#include "CodePage.h"

#include <windows.h>

#include <cstdlib>

unsigned ConversionCodePage()
{
    const DWORD version = GetVersion();
    const bool nt = (version & 0x80000000u) == 0;
    // GetVersion clears the top bit on NT systems and keeps the major version in the lowest byte.
    if (nt && LOBYTE(LOWORD(version)) >= 5)
        return CP_THREAD_ACP;
    char cp[8];
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, cp, sizeof cp) > 0)
        return static_cast<unsigned>(std::atoi(cp));
    return GetACP();
}

toolbar::Text ToWide(const std::string& narrow)
{
    // MultiByteToWideChar fails on a source length of 0, so empty text returns early.
    if (narrow.empty())
        return {};
    const UINT cp = ConversionCodePage();
    const int length = MultiByteToWideChar(cp, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    toolbar::Text wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(cp, 0, narrow.data(), static_cast<int>(narrow.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), length);
    return wide;
}

std::string ToNarrow(const toolbar::Text& wide)
{
    if (wide.empty())
        return {};
    const UINT cp = ConversionCodePage();
    const auto* source = reinterpret_cast<const wchar_t*>(wide.data());
    // The explicit source length keeps a terminator out of the count.
    const int length = WideCharToMultiByte(cp, 0, source, static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(cp, 0, source, static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}
