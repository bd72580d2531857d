#include "Files.h"

#include <aclapi.h>
#include <winioctl.h>
#include <sddl.h>

#include <cstring>
#include <vector>
#include <sddl.h>

#include "Wait.h"

namespace e2e {

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

}  // namespace

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> ReadBytes(const std::string& path)
{
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        Fail("cannot open " + path, true);
    }
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        Fail("cannot create " + path, true);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        Fail("cannot write " + path, true);
}

void DeleteIfAny(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileA(path.c_str()))
        Fail("cannot delete " + path, true);
}

void DeleteTree(const std::string& folder)
{
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A junction or a folder's symbolic link is taken away itself, never
    // what it leads to: whoever could write in the tests' folders must not
    // make the elevated tests delete another folder's files.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!RemoveDirectoryA(folder.c_str()))
            Fail("cannot remove the link " + folder, true);
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);  // a link among them too, which it takes away alone
            else
                DeleteIfAny(path);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    if (!RemoveDirectoryA(folder.c_str()))
        Fail("cannot remove folder " + folder, true);
}

namespace {

// Cut in UTF-16: in a double-byte code page the second byte of a character
// may be 5C, a backslash (ソ is 83 5C in code page 932).
// The tests' folders at a drive's root (C:\e2e, C:\Tessaly, ...) are the
// administrators' alone: the default access list of a client Windows' root
// hands every authenticated user the right to change what is made under it,
// and the elevated tests start programs from these folders and delete in
// them.  Users may read them.  What lies below inherits the same.
constexpr wchar_t kRootFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Whether the folder belongs to the administrators, SYSTEM or the user the
// tests run as: the tests made it (an elevated administrator's objects
// belong to the Administrators group), not another user who named it
// first.
bool OwnedByTheTests(const std::wstring& folder)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool ours = owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                          IsWellKnownSid(owner, WinLocalSystemSid));
    HANDLE token = nullptr;
    if (owner && !ours && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        ours = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
               EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return ours;
}

void MakeFoldersW(const std::wstring& folder, const std::string& name)
{
    const size_t cut = folder.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 2)  // not beyond "C:\"
        MakeFoldersW(folder.substr(0, cut), name);
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    const bool atRoot = cut == 2 && folder.size() > 3 && folder[1] == L':';
    if (atRoot && !ConvertStringSecurityDescriptorToSecurityDescriptorW(kRootFolderSecurity, SDDL_REVISION_1,
                                                                         &security.lpSecurityDescriptor, nullptr))
        Fail("cannot make the security of " + name, true);
    const BOOL made = CreateDirectoryW(folder.c_str(), atRoot ? &security : nullptr);
    const DWORD error = GetLastError();
    LocalFree(security.lpSecurityDescriptor);
    if (!made && error != ERROR_ALREADY_EXISTS) {
        SetLastError(error);
        Fail("cannot create folder " + name, true);
    }
    if (!made && atRoot && !OwnedByTheTests(folder))
        Fail("cannot use folder " + name + ": its folder at the drive's root is there and belongs neither to the "
             "administrators nor to this user (someone else made it): move it away");
}

}  // namespace

void MakeFolders(const std::string& folder)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, folder.data(),
                                           static_cast<int>(folder.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.data(), static_cast<int>(folder.size()), wide.data(),
                        length);
    MakeFoldersW(wide, folder);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

void SetAttributes(const std::string& path, DWORD attributes)
{
    if (!SetFileAttributesA(path.c_str(), attributes))
        Fail("cannot set the attributes of " + path, true);
}

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        Fail("no Windows folder", true);
    return std::string(folder, length);
}

std::string UserTempFolder()
{
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH)
        Fail("no temporary folder", true);
    return std::string(folder, length);
}

std::vector<std::string> Names(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return names;
}

HeldFile::HeldFile(const std::string& path, DWORD access, DWORD share)
    : m_h(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr))
{
    if (m_h == INVALID_HANDLE_VALUE)
        Fail("cannot hold " + path + " open", true);
}

HeldFile::~HeldFile() { CloseHandle(m_h); }

// A junction at `link` (an empty folder made for it) leading to the folder
// `target`, as a standard user may make one: FSCTL_SET_REPARSE_POINT with a
// mount point's data.  False, with the error left, where it cannot.
bool MakeJunction(const std::string& link, const std::string& target)
{
    if (!CreateDirectoryA(link.c_str(), nullptr))
        return false;
    HANDLE folder = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring wideTarget(target.begin(), target.end());
    const std::wstring substitute = L"\\??\\" + wideTarget;
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const WORD printBytes = static_cast<WORD>(wideTarget.size() * sizeof(wchar_t));
    // Tag, data length and reserved; the four name offsets and lengths; the
    // two names, each followed by a NUL.
    std::vector<BYTE> data(8 + 8 + substituteBytes + 2 + printBytes + 2, 0);
    const auto put16 = [&](size_t at, WORD value) { std::memcpy(&data[at], &value, 2); };
    const DWORD tag = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT
    std::memcpy(&data[0], &tag, 4);
    put16(4, static_cast<WORD>(data.size() - 8));
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, static_cast<WORD>(substituteBytes + 2));
    put16(14, printBytes);
    std::memcpy(&data[16], substitute.data(), substituteBytes);
    std::memcpy(&data[16 + substituteBytes + 2], wideTarget.data(), printBytes);
    DWORD returned = 0;
    const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(),
                                      static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(folder);
    SetLastError(error);
    return made;
}

}  // namespace e2e
