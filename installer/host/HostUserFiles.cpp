#include "HostUserFiles.h"

#include <windows.h>

#include "FileException.h"
#include "FileRules.h"
#include "core/Messages.h"
#include "files/CodePage.h"

namespace {

// Opened for its attributes only, with every other program's access
// shared, and without following a reparse point at its end.
std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const BOOL read = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!read)
        return std::nullopt;
    return information;
}

}  // namespace

std::vector<allusers::ListedName> ListHostUsers(const std::string& dataDir)
{
    std::vector<allusers::ListedName> listing;
    const std::string usersFolder = dataDir + "USERS";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(PathToWide(usersFolder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (filerules::MeansNoFile(error))
            return listing;
        CFileException::ThrowOsError(static_cast<LONG>(error), usersFolder);
    }
    do {
        allusers::ListedName listed;
        listed.name = found.cFileName;
        listed.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        listed.reparsePoint = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        listed.spellable = PathToWide(PathFromWide(listed.name)) == listed.name;
        listing.push_back(std::move(listed));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        CFileException::ThrowOsError(static_cast<LONG>(error), usersFolder);
    return listing;
}

std::wstring FullPath(const std::string& path)
{
    const std::wstring wide = PathToWide(path);
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        if (n < full.size())
            return std::wstring(full.data(), n);
        full.resize(n + 1);
    }
}

Confinement ConfinementOf(const std::string& document, const std::string& swDir,
                          const std::string& dataDir)
{
    const std::wstring full = FullPath(document);
    for (const std::string* folder : {&swDir, &dataDir}) {
        std::wstring base = FullPath(*folder);
        if (full.empty() || !allusers::LiesInside(full, base))
            continue;
        if (base.back() != L'\\')
            base += L'\\';
        // Every folder below the host's on the way, and the document: a
        // junction swapped in for one of them would lead the run elsewhere.
        for (size_t slash = full.find(L'\\', base.size()); ; slash = full.find(L'\\', slash + 1)) {
            const std::wstring part = full.substr(0, slash);
            const DWORD attributes = GetFileAttributesW(part.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return Confinement::inside;  // nothing further down is there to follow
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                return Confinement::behindReparsePoint;
            if (slash == std::wstring::npos)
                break;
        }
        // A hard link is the same file under a name outside the host's
        // folders too: a rewrite in place would write there.
        const std::optional<BY_HANDLE_FILE_INFORMATION> information = FileInformation(full);
        if (information && information->nNumberOfLinks > 1)
            return Confinement::otherNames;
        return Confinement::inside;
    }
    return Confinement::outside;
}

namespace {

// The refusal of a file that is not confined, in the words for that file.
struct RefusalTexts {
    const char* outside;
    const char* behindReparsePoint;
    const char* otherNames;
};

const char* Refusal(Confinement confinement, const RefusalTexts& texts)
{
    switch (confinement) {
    case Confinement::outside: return texts.outside;
    case Confinement::behindReparsePoint: return texts.behindReparsePoint;
    case Confinement::otherNames: return texts.otherNames;
    case Confinement::inside: break;
    }
    return nullptr;
}

}  // namespace

const char* DocumentRefusal(const std::string& document, const std::string& swDir,
                            const std::string& dataDir)
{
    return Refusal(ConfinementOf(document, swDir, dataDir),
                   {msg::kDocumentOutsideHostFolders, msg::kDocumentBehindReparsePoint,
                    msg::kDocumentWithOtherNames});
}

// cadrel.ini is written through the profile functions, in place: a second
// name of it, or a link on the way, would have SYSTEM write another file.
const char* SettingsRefusal(const std::string& cadrelIni, const std::string& swDir,
                            const std::string& dataDir)
{
    return Refusal(ConfinementOf(cadrelIni, swDir, dataDir),
                   {msg::kSettingsOutsideHostFolders, msg::kSettingsBehindReparsePoint,
                    msg::kSettingsWithOtherNames});
}

std::optional<allusers::FileIdentity> IdentityOf(const std::string& path)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> information = FileInformation(PathToWide(path));
    if (!information)
        return std::nullopt;
    return allusers::FileIdentity{
        information->dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information->nFileIndexHigh) << 32) | information->nFileIndexLow};
}
