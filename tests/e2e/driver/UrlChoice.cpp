/*
 * Looks up a scheme's chosen ProgId in the registry, turning to UserChoice only when
 * UserChoiceLatest gives an empty string.
 */
#include "UrlChoice.h"

namespace e2e {

namespace {

std::wstring ProgIdValue(HKEY root, const std::wstring& key)
{
    wchar_t progId[256];
    DWORD size = sizeof progId;
    // A missing key, a value of another type and one too long for the buffer all count as no
    // choice.
    if (RegGetValueW(root, key.c_str(), L"ProgId", RRF_RT_REG_SZ, nullptr, progId, &size) != ERROR_SUCCESS)
        return L"";
    // A name with a backslash would reach into another key's subkeys.
    if (wcschr(progId, L'\\'))
        return L"";
    return progId;
}

}  // namespace

std::wstring ChosenProgId(HKEY root, const std::wstring& associations, const std::wstring& scheme)
{
    const std::wstring base = associations + L"\\" + scheme;
    const std::wstring latest = ProgIdValue(root, base + L"\\UserChoiceLatest\\ProgId");
    return !latest.empty() ? latest : ProgIdValue(root, base + L"\\UserChoice");
}

}  // namespace e2e
