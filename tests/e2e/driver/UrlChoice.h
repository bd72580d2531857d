// The ProgId of the program the user chose for a web scheme, read as the
// shell reads it.  Shared by the test driver (where the browser's stand-in
// is registered on Windows) and the kit's runner (what it saves and puts
// back), so that both always name the same keys.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// The key under HKEY_CURRENT_USER that holds the choices of all schemes.
inline constexpr wchar_t kUrlAssociations[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations";

// The chosen ProgId for `scheme` under `associations` (kUrlAssociations of
// HKEY_CURRENT_USER, or a test's own copy of that layout): recent updates
// of Windows 11 write the choice only to the value ProgId of the subkey
// <scheme>\UserChoiceLatest\ProgId and leave UserChoice stale, so that
// one wins; otherwise the value ProgId of <scheme>\UserChoice.  Empty when
// neither names one, or the name could not be a key of its own.
std::wstring ChosenProgId(HKEY root, const std::wstring& associations, const std::wstring& scheme);

}  // namespace e2e
