/*
 * Both readers go through Read, which passes Windows a marker as the default text and turns that
 * marker back into nothing. Both setters go through OrNull, whose null pointer makes Windows
 * delete the key. No state is kept here between calls.
 */
#include "Profile.h"

#include <windows.h>

#include "Wait.h"

namespace e2e {

namespace {

// No value a test uses contains this, so getting it back means "absent".
constexpr char kAbsent[] = "\x01" "absent" "\x01";

// Long enough for the longest values the tests store (the profile
// functions cut at the buffer's size).
constexpr DWORD kBufferSize = 65536;

// A null path selects WIN.INI.
std::optional<std::string> Read(const char* path, const std::string& section,
                                const std::string& key)
{
    std::string value(kBufferSize, '\0');
    const DWORD length =
        path ? GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, value.data(),
                                        kBufferSize, path)
             : GetProfileStringA(section.c_str(), key.c_str(), kAbsent, value.data(), kBufferSize);
    // Without this cut the string keeps its 65536 characters and never equals the marker. An
    // absent key gives length 8, an empty value 0.
    value.resize(length);
    if (value == kAbsent)
        return std::nullopt;
    return value;
}

// The pointer is borrowed from value, so it must not outlive it.
const char* OrNull(const std::optional<std::string>& value)
{
    return value ? value->c_str() : nullptr;
}

}  // namespace

void SetWinIniValue(const std::string& section, const std::string& key,
                    const std::optional<std::string>& value)
{
    // Only a failed write is reported; a failed deletion passes silently.
    if (!WriteProfileStringA(section.c_str(), key.c_str(), OrNull(value)) && value)
        Fail("cannot write WIN.INI [" + section + "] " + key, true);
}

std::optional<std::string> WinIniValue(const std::string& section, const std::string& key)
{
    return Read(nullptr, section, key);
}

void DeleteWinIniSection(const std::string& section)
{
    // A null key removes the whole section; the result is ignored.
    WriteProfileStringA(section.c_str(), nullptr, nullptr);
}

std::optional<std::string> IniValue(const std::string& path, const std::string& section,
                                    const std::string& key)
{
    return Read(path.c_str(), section, key);
}

void SetIniValue(const std::string& path, const std::string& section, const std::string& key,
                 const std::optional<std::string>& value)
{
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), OrNull(value), path.c_str()) &&
        value)
        Fail("cannot write [" + section + "] " + key + " in " + path, true);
}

}  // namespace e2e
