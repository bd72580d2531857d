#include "SavedState.h"

#include <windows.h>

#include <aclapi.h>

#include "Console.h"
#include "Machine.h"

namespace kit {

namespace {

// ---------------------------------------------------------------------------
// What the tests change (tests/e2e: driver/Profile.cpp, driver/ShellOpen.cpp,
// workstation/Workstation.cpp and the test programs' own folders).

struct Key {
    HKEY root;
    std::wstring path;
};

// The web schemes' "open" command: the machine's, the user's, and the
// classes of the browser the user chose (UrlAssociations\...\UserChoice,
// and UserChoiceLatest of Windows 11), whose command wins over both on
// Windows 8 and later.
std::vector<Key> Keys()
{
    std::vector<Key> keys = {
        {HKEY_LOCAL_MACHINE, L"Software\\Classes\\http"},
        {HKEY_LOCAL_MACHINE, L"Software\\Classes\\https"},
        {HKEY_CURRENT_USER, L"Software\\Classes\\http"},
        {HKEY_CURRENT_USER, L"Software\\Classes\\https"},
    };
    for (const wchar_t* choiceKey : {L"http\\UserChoice", L"https\\UserChoice", L"http\\UserChoiceLatest",
                                     L"https\\UserChoiceLatest"}) {
        const std::wstring choice =
            std::wstring(L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\") + choiceKey;
        wchar_t progId[256];
        DWORD size = sizeof progId;
        if (RegGetValueW(HKEY_CURRENT_USER, choice.c_str(), L"ProgId", RRF_RT_REG_SZ, nullptr, progId, &size) !=
                ERROR_SUCCESS ||
            progId[0] == L'\0' || wcschr(progId, L'\\'))
            continue;
        const std::wstring path = std::wstring(L"Software\\Classes\\") + progId;
        bool known = false;
        for (const Key& key : keys)
            known = known || (key.root == HKEY_CURRENT_USER && lstrcmpiW(key.path.c_str(), path.c_str()) == 0);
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
// an owner may always change the access-control list.
bool OpenUp(const std::wstring& path)
{
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(Long(path).c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD DeleteEntry(const std::wstring& path);

// Deletes a file, or a folder with everything in it, read-only or not;
// where access is denied, once more after opening it and its folder up.
// ERROR_SUCCESS when it is gone (or was never there).
DWORD DeleteOnce(const std::wstring& path)
{
    const DWORD error = DeleteEntry(path);
    if (error != ERROR_ACCESS_DENIED)
        return error;
    const size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2)
        OpenUp(path.substr(0, slash));
    return OpenUp(path) ? DeleteEntry(path) : error;
}

DWORD DeleteEntry(const std::wstring& path)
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
                const DWORD error = DeleteOnce(path + L"\\" + child);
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
// moment: tried again for up to about three seconds.
bool Delete(const std::wstring& path)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 15; ++attempt) {
        error = DeleteOnce(path);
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

bool SaveWinIni(HKEY state)
{
    const std::wstring section = TallowmereSection();
    if (!section.empty() && !SetText(state, L"WinIni", section, REG_MULTI_SZ))
        return false;
    return SetNumber(state, L"WinIniSaved", section.empty() ? 0 : 1);
}

bool SaveKeys(HKEY state)
{
    int i = 0;
    for (const Key& key : Keys()) {
        const std::wstring name = std::wstring(RootName(key.root)) + L"\\" + key.path;
        HKEY entry = CreateKey(state, L"Keys\\" + std::to_wstring(i++));
        if (!entry) {
            Print(L"Cannot save " + name + L" in HKCU\\" + kStateKey);
            return false;
        }
        HKEY source = OpenKey(key.root, key.path);
        bool saved = true;
        if (source) {
            HKEY copy = CreateKey(entry, L"Copy");
            const LSTATUS status = copy ? RegCopyTreeW(source, nullptr, copy) : ERROR_CANTWRITE;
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
                              SetNumber(entry, L"Existed", existed ? 1 : 0);
        if (entry)
            RegCloseKey(entry);
        if (!recorded) {
            Print(L"Cannot save " + path + L" in HKCU\\" + kStateKey);
            return false;
        }
        if (existed && !Rename(path, aside))
            return false;
    }
    return true;
}

bool RestorePlace(HKEY entry)
{
    std::wstring path, aside;
    DWORD existed = 0;
    if (!GetText(entry, L"Path", path) || !GetText(entry, L"Aside", aside) || !GetNumber(entry, L"Existed", existed))
        return true;  // recorded no further: nothing was changed
    if (!existed)
        return Delete(path);
    // Not renamed yet (a save cut short): what is there is the machine's own.
    if (!Exists(aside))
        return true;
    return Delete(path) && Rename(aside, path);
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
    LSTATUS status = RegDeleteTreeW(root, path.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        Print(L"Cannot delete " + name + L": " + SystemMessage(status));
        return false;
    }
    if (!existed)
        return true;
    HKEY copy = OpenKey(entry, L"Copy");
    HKEY key = CreateKey(root, path);
    status = !copy || !key ? ERROR_CANTWRITE : RegCopyTreeW(copy, nullptr, key);
    if (copy)
        RegCloseKey(copy);
    if (key)
        RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        Print(L"Cannot put back " + name + L": " + SystemMessage(status));
        return false;
    }
    return true;
}

bool RestoreWinIni(HKEY state)
{
    DWORD had = 0;
    if (!GetNumber(state, L"WinIniSaved", had))
        return true;
    std::wstring section;
    if (had && !GetText(state, L"WinIni", section, RRF_RT_REG_MULTI_SZ)) {
        Print(L"Cannot read the saved WIN.INI [Tallowmere] section");
        return false;
    }
    WriteProfileStringW(L"Tallowmere", nullptr, nullptr);
    // Entry by entry, in their order: Wine's WriteProfileSection reports
    // success and writes nothing.  (A line without '=' cannot be written
    // back; the host suite writes none.)
    for (size_t at = 0; had && at < section.size() && section[at] != L'\0';) {
        const std::wstring entry = section.c_str() + at;
        at += entry.size() + 1;
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        if (!WriteProfileStringW(L"Tallowmere", entry.substr(0, equals).c_str(), entry.c_str() + equals + 1)) {
            Print(L"Cannot put back WIN.INI [Tallowmere] " + entry.substr(0, equals) + L": " +
                  SystemMessage(GetLastError()));
            return false;
        }
    }
    if (had && TallowmereSection() != section) {
        Print(L"WIN.INI [Tallowmere] did not come back as it was");
        return false;
    }
    if (!had && !TallowmereSection().empty()) {
        Print(L"Cannot delete WIN.INI [Tallowmere]: " + SystemMessage(GetLastError()));
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::wstring> Places()
{
    return {L"C:\\e2e",         L"C:\\Tessaly", L"C:\\KindharbourSetup", L"C:\\コード表", L"C:\\Кассы",
            L"C:\\NoSuchFolder", WindowsFolder() + L"\\KindHarb.ini"};
}

bool HasSavedState(std::wstring& savedAt)
{
    HKEY state = OpenKey(HKEY_CURRENT_USER, kStateKey);
    if (!state)
        return false;
    if (!GetText(state, L"Saved", savedAt))
        savedAt = L"an unknown time";
    RegCloseKey(state);
    return true;
}

bool SaveState()
{
    // Whatever is in the way is found before anything changes.
    for (const std::wstring& path : Places()) {
        const std::wstring aside = path + kAsideSuffix;
        if (Exists(path) && Exists(aside)) {
            Print(aside + L" is in the way (left from an earlier run?): the tests would move " + path +
                  L" there.  Move it away or delete it, and run again.  Nothing was changed.");
            return false;
        }
    }
    HKEY state = CreateKey(HKEY_CURRENT_USER, kStateKey);
    if (!state) {
        Print(std::wstring(L"Cannot create HKCU\\") + kStateKey + L".  Nothing was changed.");
        return false;
    }
    const bool saved = SetText(state, L"Saved", Now()) && SaveWinIni(state) && SaveKeys(state) && SavePlaces(state);
    RegCloseKey(state);
    if (!saved) {
        Print(L"Putting back what was saved so far.");
        RestoreState();
        return false;
    }
    return true;
}

bool RestoreState()
{
    HKEY state = OpenKey(HKEY_CURRENT_USER, kStateKey);
    if (!state)
        return true;
    bool restored = true;
    int places = 0;
    int keys = 0;
    ForEachEntry(state, L"Places", [&](HKEY entry) {
        restored = RestorePlace(entry) && restored;
        ++places;
    });
    ForEachEntry(state, L"Keys", [&](HKEY entry) {
        restored = RestoreKey(entry) && restored;
        ++keys;
    });
    restored = RestoreWinIni(state) && restored;
    RegCloseKey(state);
    if (!restored) {
        Print(std::wstring(L"Not everything could be put back: the saved state stays in HKCU\\") + kStateKey +
              L", and the next run of run-tests.cmd tries again.");
        return false;
    }
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, kStateKey);
    if (status != ERROR_SUCCESS) {
        Print(std::wstring(L"Cannot delete HKCU\\") + kStateKey + L": " + SystemMessage(status));
        return false;
    }
    Print(L"Put back: WIN.INI [Tallowmere], " + std::to_wstring(keys) + L" registry keys, " +
          std::to_wstring(places) + L" folders and files.");
    return true;
}

}  // namespace kit
