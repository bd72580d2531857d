#include "SavedState.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cwchar>

#include "Console.h"
#include "Machine.h"
#include "TestFolders.h"
#include "UrlChoice.h"
#include "WinIniSection.h"

namespace kit {

namespace {

// ---------------------------------------------------------------------------
// What the tests change (tests/e2e: driver/Profile.cpp, driver/ShellOpen.cpp,
// workstation/Workstation.cpp and the test programs' own folders).

struct Key {
    HKEY root;
    std::wstring path;
};

// The web schemes' "open" command where the tests write it
// (driver/ShellOpen.cpp): under Wine the machine's, under HKLM (Wine keeps
// starting its own browser bridge for a per-user registration); on Windows
// only the user's, and the classes of the browser the user chose, whose
// command wins over the scheme's own on Windows 8 and later.
std::vector<Key> Keys()
{
    if (!WineVersion().empty())
        return {{HKEY_LOCAL_MACHINE, L"Software\\Classes\\http"}, {HKEY_LOCAL_MACHINE, L"Software\\Classes\\https"}};
    std::vector<Key> keys = {
        {HKEY_CURRENT_USER, L"Software\\Classes\\http"},
        {HKEY_CURRENT_USER, L"Software\\Classes\\https"},
    };
    for (const wchar_t* scheme : {L"http", L"https"}) {
        const std::wstring progId = e2e::ChosenProgId(HKEY_CURRENT_USER, e2e::kUrlAssociations, scheme);
        if (progId.empty())
            continue;
        const std::wstring path = L"Software\\Classes\\" + progId;
        bool known = false;
        for (const Key& key : keys)
            known = known || lstrcmpiW(key.path.c_str(), path.c_str()) == 0;
        if (!known)
            keys.push_back({HKEY_CURRENT_USER, path});
    }
    return keys;
}

const wchar_t* RootName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? L"HKLM" : L"HKCU"; }
HKEY RootFromName(const std::wstring& name)
{
    return name == L"HKLM" ? HKEY_LOCAL_MACHINE : name == L"HKCU" ? HKEY_CURRENT_USER : nullptr;
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : L"C:\\Windows";
}

constexpr wchar_t kAsideSuffix[] = L".kindharbour-kit-saved";

// ---------------------------------------------------------------------------
// Files and folders, by long paths (\\?\): the tests make names that the
// plain functions refuse, such as a folder ending in dots.

std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

bool Exists(const std::wstring& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives everyone full access to the file or folder (a NULL DACL): a test
// program stopped half-way may leave an entry that denies changing or
// deleting what it made.  The runner's user owns what the tests made, and
// an owner may always change the access-control list.  Only inside the
// tests' own folder (TestFolders.h): never the Windows folder or C:\.
void OpenUp(const std::wstring& testFolder, const std::wstring& path)
{
    if (!MayOpenUp(testFolder, path))
        return;
    SetNamedSecurityInfoW(const_cast<wchar_t*>(Long(path).c_str()), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          nullptr, nullptr);
}

DWORD DeleteEntry(const std::wstring& testFolder, const std::wstring& path);

// Deletes a file, or a folder with everything in it, read-only or not;
// where access is denied, once more after opening it and its folder up
// where that is allowed.  ERROR_SUCCESS when it is gone (or was never there).
DWORD DeleteOnce(const std::wstring& testFolder, const std::wstring& path)
{
    const DWORD error = DeleteEntry(testFolder, path);
    if (error != ERROR_ACCESS_DENIED)
        return error;
    const size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        OpenUp(testFolder, path.substr(0, slash));
    OpenUp(testFolder, path);
    return MayOpenUp(testFolder, path) ? DeleteEntry(testFolder, path) : error;
}

DWORD DeleteEntry(const std::wstring& testFolder, const std::wstring& path)
{
    const std::wstring name = Long(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        SetFileAttributesW(name.c_str(),
                           attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction is removed, not followed.
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((name + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
            return ERROR_ACCESS_DENIED;
        if (search != INVALID_HANDLE_VALUE) {
            DWORD first = ERROR_SUCCESS;
            do {
                const std::wstring child = found.cFileName;
                if (child == L"." || child == L"..")
                    continue;
                const DWORD error = DeleteOnce(testFolder, path + L"\\" + child);
                if (first == ERROR_SUCCESS)
                    first = error;
            } while (FindNextFileW(search, &found));
            FindClose(search);
            if (first != ERROR_SUCCESS)
                return first;
        }
    }
    const BOOL done = folder ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str());
    return done ? ERROR_SUCCESS : GetLastError();
}

// A program that has just ended, or a virus scanner, may hold a file for a
// moment: tried again for up to about three seconds.  `testFolder` is the
// place when the tests made it a folder, empty for a file.
bool Delete(const std::wstring& testFolder, const std::wstring& path)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 15; ++attempt) {
        error = DeleteOnce(testFolder, path);
        if (error == ERROR_SUCCESS)
            return true;
        Sleep(200);
    }
    Print(L"Cannot delete " + path + L": " + SystemMessage(error));
    return false;
}

bool Rename(const std::wstring& from, const std::wstring& to)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 15; ++attempt) {
        if (MoveFileExW(Long(from).c_str(), Long(to).c_str(), 0))
            return true;
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            break;
        Sleep(200);
    }
    Print(L"Cannot rename " + from + L" to " + to + L": " + SystemMessage(error));
    return false;
}

// ---------------------------------------------------------------------------
// The saved state's registry values.

bool SetText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    // REG_MULTI_SZ text holds its own final NULs.
    const DWORD bytes = static_cast<DWORD>((text.size() + (type == REG_SZ ? 1 : 0)) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const wchar_t* name, DWORD number)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
           ERROR_SUCCESS;
}

bool GetText(HKEY key, const wchar_t* name, std::wstring& text, DWORD flags = RRF_RT_REG_SZ)
{
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return false;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(key, nullptr, name, flags, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
        return false;
    value.resize(bytes / sizeof(wchar_t));
    // REG_SZ comes with its NUL; REG_MULTI_SZ keeps its final two.
    if (flags == RRF_RT_REG_SZ && !value.empty() && value.back() == L'\0')
        value.pop_back();
    text = value;
    return true;
}

bool GetNumber(HKEY key, const wchar_t* name, DWORD& number)
{
    DWORD bytes = sizeof number;
    return RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &number, &bytes) == ERROR_SUCCESS;
}

HKEY CreateKey(HKEY parent, const std::wstring& path)
{
    HKEY key = nullptr;
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
                   ERROR_SUCCESS
               ? key
               : nullptr;
}

HKEY OpenKey(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ)
{
    HKEY key = nullptr;
    return RegOpenKeyExW(parent, path.c_str(), 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
}

// A key's values and subkeys copied into `to`, each key made anew there, so
// that it takes the access-control list `to` hands down.  RegCopyTree
// would copy each key's own security descriptor: the user's permissions
// into the administrators' saved state, and the other way round.
LSTATUS CopyKeyTree(HKEY from, HKEY to)
{
    DWORD subkeys = 0, values = 0, longestSubkey = 0, longestName = 0, longestValue = 0;
    LSTATUS status = RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                                      &longestName, &longestValue, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::wstring name(longestName + 1, L'\0');
    std::vector<BYTE> data(longestValue + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0, size = static_cast<DWORD>(data.size());
        status = RegEnumValueW(from, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(to, std::wstring(name.c_str(), nameLength).c_str(), 0, type, data.data(), size);
        if (status != ERROR_SUCCESS)
            return status;
    }
    std::wstring subkey(longestSubkey + 1, L'\0');
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD length = static_cast<DWORD>(subkey.size());
        status = RegEnumKeyExW(from, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        const std::wstring child(subkey.c_str(), length);
        HKEY source = nullptr, target = nullptr;
        status = RegOpenKeyExW(from, child.c_str(), 0, KEY_READ, &source);
        if (status == ERROR_SUCCESS)
            status = RegCreateKeyExW(to, child.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr);
        if (status == ERROR_SUCCESS)
            status = CopyKeyTree(source, target);
        if (source)
            RegCloseKey(source);
        if (target)
            RegCloseKey(target);
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

// The saved state's access: the administrators' and SYSTEM's alone, handed
// down to every key in it, nothing inherited from HKLM\Software.
constexpr wchar_t kStateSecurity[] = L"O:BAD:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)";

HKEY CreateStateKey()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kStateSecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStateKey, 0, nullptr, 0, KEY_ALL_ACCESS, &attributes,
                                           &key, &disposition);
    LocalFree(descriptor);
    return status == ERROR_SUCCESS ? key : nullptr;
}

bool IsAdministratorsOrSystem(PSID sid)
{
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
}

// Who else but the administrators and SYSTEM may change the key or one
// below it: "" when nobody, else the account and the key, as text.
std::wstring OtherWriter(HKEY key, const std::wstring& path)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(key, SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(its access-control list cannot be read) in " + path;
    const auto name = [](PSID sid) {
        wchar_t* text = nullptr;
        std::wstring result = ConvertSidToStringSidW(sid, &text) ? text : L"?";
        LocalFree(text);
        return result;
    };
    std::wstring other;
    if (!owner || !IsAdministratorsOrSystem(owner))
        other = (owner ? name(owner) : std::wstring(L"nobody")) + L" (the owner) in " + path;
    else if (!dacl)
        other = L"everyone (no access-control list) in " + path;
    const ACCESS_MASK writing = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | WRITE_DAC | WRITE_OWNER |
                                DELETE | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; other.empty() && dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        if ((ace->Mask & writing) && !IsAdministratorsOrSystem(sid))
            other = name(sid) + L" in " + path;
    }
    LocalFree(descriptor);
    if (!other.empty())
        return other;
    DWORD subkeys = 0, longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return L"(its subkeys cannot be listed) in " + path;
    std::wstring subkey(longest + 1, L'\0');
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD length = static_cast<DWORD>(subkey.size());
        if (RegEnumKeyExW(key, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring child(subkey.c_str(), length);
        HKEY handle = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, READ_CONTROL | KEY_READ, &handle) != ERROR_SUCCESS)
            return L"(a subkey cannot be read) in " + path + L"\\" + child;
        other = OtherWriter(handle, path + L"\\" + child);
        RegCloseKey(handle);
        if (!other.empty())
            return other;
    }
    return L"";
}

// The saved entries of a list (Keys, Places): the subkeys 0, 1, ... as long
// as they go on.
template <typename Each>
void ForEachEntry(HKEY state, const wchar_t* list, Each each)
{
    for (int i = 0;; ++i) {
        HKEY entry = OpenKey(state, std::wstring(list) + L"\\" + std::to_wstring(i));
        if (!entry)
            return;
        each(entry);
        RegCloseKey(entry);
    }
}

std::wstring Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t text[32];
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

// ---------------------------------------------------------------------------
// Registry trees, compared: a key is rewritten only where it differs from
// its copy, so that a run that changed nothing there cannot half-delete the
// machine's web registrations.

struct KeyInfo {
    DWORD subkeys = 0, values = 0, longestSubkey = 0, longestValueName = 0, longestValue = 0;
};

bool Info(HKEY key, KeyInfo& info)
{
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &info.subkeys, &info.longestSubkey, nullptr,
                            &info.values, &info.longestValueName, &info.longestValue, nullptr,
                            nullptr) == ERROR_SUCCESS;
}

bool SameTree(HKEY a, HKEY b)
{
    KeyInfo ia, ib;
    if (!Info(a, ia) || !Info(b, ib) || ia.subkeys != ib.subkeys || ia.values != ib.values)
        return false;
    std::wstring name(ia.longestValueName + 1, L'\0');
    std::vector<BYTE> data(ia.longestValue + 2), other;
    for (DWORD i = 0; i < ia.values; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0, size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(a, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return false;
        DWORD otherType = 0, otherSize = 0;
        const std::wstring valueName(name.c_str(), nameLength);
        if (RegQueryValueExW(b, valueName.c_str(), nullptr, &otherType, nullptr, &otherSize) != ERROR_SUCCESS ||
            otherType != type || otherSize != size)
            return false;
        other.assign(otherSize + 2, 0);
        if (RegQueryValueExW(b, valueName.c_str(), nullptr, nullptr, other.data(), &otherSize) != ERROR_SUCCESS ||
            !std::equal(data.begin(), data.begin() + size, other.begin()))
            return false;
    }
    std::wstring subkey(ia.longestSubkey + 1, L'\0');
    for (DWORD i = 0; i < ia.subkeys; ++i) {
        DWORD length = static_cast<DWORD>(subkey.size());
        if (RegEnumKeyExW(a, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        const std::wstring child(subkey.c_str(), length);
        HKEY ca = OpenKey(a, child);
        HKEY cb = OpenKey(b, child);
        const bool same = ca && cb && SameTree(ca, cb);
        if (ca)
            RegCloseKey(ca);
        if (cb)
            RegCloseKey(cb);
        if (!same)
            return false;
    }
    return true;
}

// Whether the key is as saved: there with the copy's contents, or missing
// when it was missing.
bool AsSaved(HKEY root, const std::wstring& path, HKEY copy)
{
    HKEY key = OpenKey(root, path);
    if (!key)
        return !copy;
    const bool same = copy && SameTree(copy, key);
    RegCloseKey(key);
    return same;
}

// ---------------------------------------------------------------------------
// WIN.INI's [Tallowmere] section.

std::wstring WinIniPath() { return WindowsFolder() + L"\\win.ini"; }

// WIN.INI's text as the profile functions read it: UTF-16 after a byte
// order mark, otherwise in the ANSI code page.
bool ReadWinIni(std::wstring& text)
{
    HANDLE file = CreateFileW(WinIniPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        text.clear();
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
        return true;
    }
    text.assign(bytes.size(), L'\0');
    const int length = bytes.empty() ? 0
                                     : MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                           text.data(), static_cast<int>(text.size()));
    text.resize(length);
    return true;
}

// Whether WIN.INI has the section, an empty one or one of comments only
// included (the profile functions give no entries for either).
bool TallowmereInFile()
{
    std::wstring text;
    return ReadWinIni(text) && CheckSection(text, L"Tallowmere").found;
}

bool SaveWinIni(HKEY state)
{
    const std::wstring section = TallowmereSection();
    const bool found = TallowmereInFile();
    if (found && !section.empty() && !SetText(state, L"WinIni", section, REG_MULTI_SZ))
        return false;
    return SetNumber(state, L"WinIniSaved", found ? 1 : 0);
}

constexpr wchar_t kHeaderKey[] = L"KindharbourTestKitHeader";

// An empty section comes back as its header alone: a key written and
// deleted again leaves it.
bool WriteEmptySection()
{
    return WriteProfileStringW(L"Tallowmere", kHeaderKey, L"") &&
           WriteProfileStringW(L"Tallowmere", kHeaderKey, nullptr);
}

// Writes the saved section back.  Windows writes it whole, in its place;
// Wine's WriteProfileSection reports success and writes nothing, so there
// each key is deleted and the entries written one by one, in their order
// (SaveProblems refused the sections that would not come back so).
bool WriteWinIni(bool had, const std::wstring& section)
{
    if (!had)
        return WriteProfileStringW(L"Tallowmere", nullptr, nullptr) != FALSE;
    if (section.empty() || section[0] == L'\0') {
        const std::wstring now = TallowmereSection();
        for (const std::wstring& entry : SectionEntries(now))
            WriteProfileStringW(L"Tallowmere", entry.substr(0, entry.find(L'=')).c_str(), nullptr);
        return WriteEmptySection();
    }
    if (WineVersion().empty())
        return WriteProfileSectionW(L"Tallowmere", section.c_str()) != FALSE;
    const std::wstring now = TallowmereSection();
    for (size_t at = 0; at < now.size() && now[at] != L'\0';) {
        const std::wstring entry = now.c_str() + at;
        at += entry.size() + 1;
        WriteProfileStringW(L"Tallowmere", entry.substr(0, entry.find(L'=')).c_str(), nullptr);
    }
    for (size_t at = 0; at < section.size() && section[at] != L'\0';) {
        const std::wstring entry = section.c_str() + at;
        at += entry.size() + 1;
        const size_t equals = entry.find(L'=');
        if (!WriteProfileStringW(L"Tallowmere", entry.substr(0, equals).c_str(),
                                 equals == std::wstring::npos ? L"" : entry.c_str() + equals + 1)) {
            Print(L"Cannot put back WIN.INI [Tallowmere] " + entry.substr(0, equals) + L": " +
                  SystemMessage(GetLastError()));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

bool SaveKeys(HKEY state)
{
    int i = 0;
    for (const Key& key : Keys()) {
        const std::wstring name = std::wstring(RootName(key.root)) + L"\\" + key.path;
        HKEY entry = CreateKey(state, L"Keys\\" + std::to_wstring(i++));
        if (!entry) {
            Print(L"Cannot save " + name + L" in HKLM\\" + kStateKey);
            return false;
        }
        HKEY source = OpenKey(key.root, key.path);
        bool saved = true;
        if (source) {
            HKEY copy = CreateKey(entry, L"Copy");
            const LSTATUS status = copy ? CopyKeyTree(source, copy) : ERROR_CANTWRITE;
            if (status != ERROR_SUCCESS) {
                Print(L"Cannot save " + name + L": " + SystemMessage(status));
                saved = false;
            }
            if (copy)
                RegCloseKey(copy);
            RegCloseKey(source);
        }
        // Existed last: an entry without it was never complete.
        saved = saved && SetText(entry, L"Root", RootName(key.root)) && SetText(entry, L"Path", key.path) &&
                SetNumber(entry, L"Existed", source ? 1 : 0);
        RegCloseKey(entry);
        if (!saved)
            return false;
    }
    return true;
}

// The places that are folders the tests make their own, where the runner
// may open up what they left; the Windows folder's KindHarb.ini is a file.
bool IsFolderPlace(const std::wstring& path) { return lstrcmpiW(path.c_str(), (WindowsFolder() + L"\\KindHarb.ini").c_str()) != 0; }

bool SavePlaces(HKEY state)
{
    int i = 0;
    for (const std::wstring& path : Places()) {
        const std::wstring aside = path + kAsideSuffix;
        const bool existed = Exists(path);
        HKEY entry = CreateKey(state, L"Places\\" + std::to_wstring(i++));
        // Written before the renaming: a run cut short between the two
        // finds the place where it was, and its aside missing.
        const bool recorded = entry && SetText(entry, L"Path", path) && SetText(entry, L"Aside", aside) &&
                              SetNumber(entry, L"Folder", IsFolderPlace(path) ? 1 : 0) &&
                              SetNumber(entry, L"Existed", existed ? 1 : 0);
        if (entry)
            RegCloseKey(entry);
        if (!recorded) {
            Print(L"Cannot save " + path + L" in HKLM\\" + kStateKey);
            return false;
        }
        if (existed && !Rename(path, aside))
            return false;
    }
    return true;
}

// "C:\Tessaly" as one name in a folder: "C_Tessaly".
std::wstring FlatName(const std::wstring& path)
{
    std::wstring name;
    for (const wchar_t c : path) {
        if (c == L':')
            continue;
        name += c == L'\\' ? L'_' : c;
    }
    return name;
}

// Moves what is at `path` into `leftovers` (a folder of results\), or,
// where it cannot go there (another volume), beside itself under a name
// that says what it is; never deletes it.
bool MoveAside(const std::wstring& path, const std::wstring& leftovers)
{
    const size_t slash = leftovers.find_last_of(L'\\');
    if (slash != std::wstring::npos)
        CreateDirectoryW(leftovers.substr(0, slash).c_str(), nullptr);
    CreateDirectoryW(leftovers.c_str(), nullptr);
    const std::wstring stamp = leftovers.substr(slash == std::wstring::npos ? 0 : slash + 1);
    for (const std::wstring& target : {leftovers + L"\\" + FlatName(path), path + L"." + stamp}) {
        for (int attempt = 0; attempt < 15; ++attempt) {
            if (MoveFileExW(Long(path).c_str(), Long(target).c_str(), MOVEFILE_COPY_ALLOWED)) {
                Print(L"Moved aside, not deleted: " + path + L" (written after the saved state was made) is now " +
                      target);
                return true;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION)
                break;
            Sleep(200);
        }
    }
    Print(L"Cannot move " + path + L" aside: " + SystemMessage(GetLastError()));
    return false;
}

// What is at a place now, made by the tests or by anyone since the state
// was saved: deleted at the end of the runner's own run, moved aside when
// an earlier run's state is put back (`leftovers` not empty), for who
// knows what a person wrote there meanwhile.
bool ClearPlace(const std::wstring& testFolder, const std::wstring& path, const std::wstring& leftovers)
{
    if (leftovers.empty() || !Exists(path))
        return Delete(testFolder, path);
    return MoveAside(path, leftovers);
}

bool RestorePlace(HKEY entry, const std::wstring& leftovers)
{
    std::wstring path, aside;
    DWORD existed = 0, folder = 0;
    if (!GetText(entry, L"Path", path) || !GetText(entry, L"Aside", aside) || !GetNumber(entry, L"Existed", existed))
        return true;  // recorded no further: nothing was changed
    GetNumber(entry, L"Folder", folder);
    const std::wstring testFolder = folder ? path : L"";
    if (!existed)
        return ClearPlace(testFolder, path, leftovers);
    // Not renamed yet (a save cut short): what is there is the machine's own.
    if (!Exists(aside))
        return true;
    return ClearPlace(testFolder, path, leftovers) && Rename(aside, path);
}

// The test program an earlier run left running (its runner killed where no
// job object ends what it started: Windows 7), told by its process id and
// start time, ended before anything is put back: it would go on writing
// into the places afterwards.
bool EndLeftProgram(HKEY state)
{
    std::wstring text;
    if (!GetText(state, L"Program", text))
        return true;
    const size_t space = text.find(L' ');
    const DWORD id = static_cast<DWORD>(wcstoul(text.c_str(), nullptr, 10));
    const unsigned long long started = space == std::wstring::npos ? 0 : wcstoull(text.c_str() + space + 1, nullptr, 10);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return true;  // gone (or never ours: a process we may not open is no test program of ours)
    FILETIME created, exited, kernel, user;
    const bool same = GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                      ((static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime) ==
                          started;
    bool ended = true;
    if (same && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        Print(L"A test program of the interrupted run is still running (process " + std::to_wstring(id) +
              L"): ending it before putting anything back.");
        TerminateProcess(process, ERROR_PROCESS_ABORTED);
        ended = WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
        if (!ended)
            Print(L"Cannot end process " + std::to_wstring(id) + L": " + SystemMessage(GetLastError()));
    }
    CloseHandle(process);
    return ended;
}

bool RestoreKey(HKEY entry)
{
    std::wstring rootName, path;
    DWORD existed = 0;
    if (!GetText(entry, L"Root", rootName) || !GetText(entry, L"Path", path) ||
        !GetNumber(entry, L"Existed", existed))
        return true;
    const HKEY root = RootFromName(rootName);
    if (!root)
        return true;
    const std::wstring name = rootName + L"\\" + path;
    HKEY copy = existed ? OpenKey(entry, L"Copy") : nullptr;
    if (existed && !copy) {
        Print(L"Cannot read the saved copy of " + name);
        return false;
    }
    bool back = AsSaved(root, path, copy);
    if (!back) {
        // The delete may stop half-way (a subkey it may not delete): the
        // copy goes back over whatever is left all the same.
        const LSTATUS deleted = RegDeleteTreeW(root, path.c_str());
        LSTATUS status = deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
        if (copy) {
            HKEY key = CreateKey(root, path);
            const LSTATUS copied = key ? CopyKeyTree(copy, key) : ERROR_CANTWRITE;
            if (key)
                RegCloseKey(key);
            if (copied != ERROR_SUCCESS)
                status = copied;
        }
        back = AsSaved(root, path, copy);
        if (!back)
            Print(L"Cannot put back " + name + L": " +
                  (status != ERROR_SUCCESS ? SystemMessage(status) : std::wstring(L"it differs from its copy")));
    }
    if (copy)
        RegCloseKey(copy);
    return back;
}

// false: the saved section could not be read or written (kept for the next
// run); `differs`: written, but it did not come back as it was.
bool RestoreWinIni(HKEY state, bool& differs)
{
    differs = false;
    DWORD had = 0;
    if (!GetNumber(state, L"WinIniSaved", had))
        return true;
    // An empty section was saved without the value (WinIniSaved is
    // written after it).
    std::wstring section;
    if (had && !GetText(state, L"WinIni", section, RRF_RT_REG_MULTI_SZ) &&
        RegQueryValueExW(state, L"WinIni", nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) {
        Print(L"Cannot read the saved WIN.INI [Tallowmere] section");
        return false;
    }
    const auto asItWas = [&] {
        const bool found = TallowmereInFile();
        return had ? found && TallowmereSection() == section : !found;
    };
    if (asItWas())
        return true;
    if (!WriteWinIni(had != 0, section)) {
        Print(L"Cannot put back WIN.INI [Tallowmere]: " + SystemMessage(GetLastError()));
        return false;
    }
    const std::wstring now = TallowmereSection();
    if (asItWas())
        return true;
    // Trying again would give the same: every later run would stop here.
    // The lines are named, with the section as it was, and the run ends.
    differs = true;
    Print(L"WIN.INI [Tallowmere] did not come back as it was; the lines that differ (- as it was, + as it is):");
    for (const std::wstring& line : DifferingLines(section, now))
        Print(L"  " + line);
    if (had) {
        Print(L"The section as it was, to set it right by hand:");
        Print(L"  [Tallowmere]");
        for (size_t at = 0; at < section.size() && section[at] != L'\0';) {
            const std::wstring entry = section.c_str() + at;
            at += entry.size() + 1;
            Print(L"  " + entry);
        }
    }
    return true;
}

// The account that runs this, as a SID string: the HKCU keys of the saved
// state are that account's.
std::wstring CurrentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return L"";
    BYTE buffer[256];
    DWORD size = 0;
    std::wstring user;
    wchar_t* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        user = sid;
    LocalFree(sid);
    CloseHandle(token);
    return user;
}

}  // namespace

bool HostConfigured() { return TallowmereInFile(); }

std::vector<std::wstring> Places()
{
    return {L"C:\\e2e",         L"C:\\Tessaly", L"C:\\KindharbourSetup", L"C:\\コード表", L"C:\\Кассы",
            L"C:\\NoSuchFolder", WindowsFolder() + L"\\KindHarb.ini"};
}

std::vector<std::wstring> KeyNames()
{
    std::vector<std::wstring> names;
    for (const Key& key : Keys())
        names.push_back(std::wstring(RootName(key.root)) + L"\\" + key.path);
    return names;
}

bool HasSavedState(std::wstring& savedAt)
{
    HKEY state = OpenKey(HKEY_LOCAL_MACHINE, kStateKey);
    if (!state)
        return false;
    if (!GetText(state, L"Saved", savedAt))
        savedAt = L"an unknown time";
    RegCloseKey(state);
    return true;
}

std::vector<std::wstring> SaveProblems()
{
    std::vector<std::wstring> problems;
    for (const std::wstring& path : Places()) {
        const std::wstring aside = path + kAsideSuffix;
        if (Exists(path) && Exists(aside))
            problems.push_back(aside + L" is in the way (left from an earlier run?): the tests would move " + path +
                               L" there.  Move it away or delete it.");
    }
    std::wstring text;
    if (!ReadWinIni(text)) {
        problems.push_back(L"Cannot read " + WinIniPath() + L": " + SystemMessage(GetLastError()));
        return problems;
    }
    const SectionCheck check = CheckSection(text, L"Tallowmere");
    for (const std::wstring& problem : check.problems)
        problems.push_back(L"WIN.INI [Tallowmere] could not be put back exactly, " + problem + L".");
    // What would be saved must be the whole section, as the file holds it.
    const std::vector<std::wstring> read = SectionEntries(TallowmereSection());
    if (check.problems.empty() && read != check.entries)
        problems.push_back(L"WIN.INI [Tallowmere] could not be read whole: the file holds " +
                           std::to_wstring(check.entries.size()) + L" entries, the profile functions gave " +
                           std::to_wstring(read.size()) + L" that differ.");
    return problems;
}

bool SaveState()
{
    HKEY state = CreateStateKey();
    if (!state) {
        Print(std::wstring(L"Cannot create HKLM\\") + kStateKey + L".  Nothing was changed.");
        return false;
    }
    const bool saved = SetText(state, L"Saved", Now()) && SetText(state, L"User", CurrentUser()) &&
                       SaveWinIni(state) && SaveKeys(state) && SavePlaces(state);
    RegCloseKey(state);
    if (!saved) {
        Print(L"Putting back what was saved so far.");
        RestoreState();
        return false;
    }
    return true;
}

void RecordProgram(HANDLE process, DWORD id)
{
    FILETIME created, exited, kernel, user;
    HKEY state = OpenKey(HKEY_LOCAL_MACHINE, kStateKey, KEY_SET_VALUE);
    if (!state)
        return;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
        SetText(state, L"Program",
                std::to_wstring(id) + L" " +
                    std::to_wstring((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                                    created.dwLowDateTime));
    RegCloseKey(state);
}

PutBack RestoreState(const std::wstring& leftovers)
{
    HKEY state = OpenKey(HKEY_LOCAL_MACHINE, kStateKey);
    if (!state) {
        Print(std::wstring(L"The saved state HKLM\\") + kStateKey +
              L" is gone: something else deleted it during the run (another run of the kit, or a person),"
              L" and what the tests changed could not be put back.");
        return PutBack::stateMissing;
    }
    const std::wstring writer = OtherWriter(state, std::wstring(L"HKLM\\") + kStateKey);
    if (!writer.empty()) {
        RegCloseKey(state);
        Print(L"Refused: the saved state may be changed by others than the administrators: " + writer + L".");
        Print(L"What it would put back may not be what the kit saved.  Nothing was put back; look at the");
        Print(std::wstring(L"machine, and delete HKLM\\") + kStateKey + L" by hand once it is set right.");
        return PutBack::untrusted;
    }
    std::wstring user;
    if (GetText(state, L"User", user) && user != CurrentUser()) {
        RegCloseKey(state);
        Print(L"The saved state was made by another account (" + user +
              L"), whose own registry keys it holds: run run-tests.cmd as that account to put it back.");
        return PutBack::otherUser;
    }
    if (!leftovers.empty() && !EndLeftProgram(state)) {
        RegCloseKey(state);
        Print(std::wstring(L"Nothing was put back: the saved state stays in HKLM\\") + kStateKey +
              L", and the next run of run-tests.cmd tries again.");
        return PutBack::keptForLater;
    }
    bool restored = true;
    int places = 0;
    int keys = 0;
    ForEachEntry(state, L"Places", [&](HKEY entry) {
        restored = RestorePlace(entry, leftovers) && restored;
        ++places;
    });
    ForEachEntry(state, L"Keys", [&](HKEY entry) {
        restored = RestoreKey(entry) && restored;
        ++keys;
    });
    bool differs = false;
    restored = RestoreWinIni(state, differs) && restored;
    RegCloseKey(state);
    if (!restored) {
        Print(std::wstring(L"Not everything could be put back: the saved state stays in HKLM\\") + kStateKey +
              L", and the next run of run-tests.cmd tries again.");
        return PutBack::keptForLater;
    }
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kStateKey);
    if (status != ERROR_SUCCESS) {
        Print(std::wstring(L"Cannot delete HKLM\\") + kStateKey + L": " + SystemMessage(status));
        return PutBack::keptForLater;
    }
    if (differs)
        return PutBack::notAsItWas;
    Print(L"Put back: WIN.INI [Tallowmere], " + std::to_wstring(keys) + L" registry keys, " +
          std::to_wstring(places) + L" folders and files.");
    return PutBack::done;
}

}  // namespace kit
