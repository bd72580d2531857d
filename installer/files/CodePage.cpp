/*
 * Converts between bytes and UTF-16 through two helpers that take the code page as a parameter.
 * Document text uses the page ConversionCodePage picks anew on each call, while paths use CP_ACP.
 * RoundTrips chains both document conversions.
 */
#include "CodePage.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::wstring Widen(UINT codePage, const std::string& narrow)
{
    // The conversion call fails on a length of zero, so empty text ends here.
    if (narrow.empty())
        return {};
    const int size = static_cast<int>(narrow.size());
    // This call only measures; given an explicit size, it counts no terminator and converts
    // embedded NULs too.
    const int length = MultiByteToWideChar(codePage, 0, narrow.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, narrow.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(UINT codePage, const wchar_t* wide, size_t count)
{
    if (count == 0)
        return {};
    const int size = static_cast<int>(count);
    const int length = WideCharToMultiByte(codePage, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide, size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

unsigned ConversionCodePage()
{
    const DWORD version = GetVersion();
    // GetVersion leaves the high bit clear on NT systems; its low byte is the major version.
    const bool nt = (version & 0x80000000u) == 0;
    if (nt && LOBYTE(LOWORD(version)) >= 5)
        return CP_THREAD_ACP;
    char cp[8];
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, cp, sizeof cp) > 0)
        return static_cast<unsigned>(std::atoi(cp));
    return GetACP();
}

toolbar::Text ToWide(const std::string& narrow)
{
    const std::wstring wide = Widen(ConversionCodePage(), narrow);
    return toolbar::Text(wide.begin(), wide.end());
}

std::string ToNarrow(const toolbar::Text& wide)
{
    // wchar_t is 16 bits wide on Windows, so the units are read in place.
    return Narrow(ConversionCodePage(), reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

bool RoundTrips(const std::string& narrow) { return ToNarrow(ToWide(narrow)) == narrow; }

std::wstring PathToWide(const std::string& path) { return Widen(CP_ACP, path); }

std::string PathFromWide(const std::wstring& path) { return Narrow(CP_ACP, path.data(), path.size()); }
