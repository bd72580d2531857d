// The looks before an install: everything that would stop it part-way and
// can be seen without changing anything, in the order the install meets
// it.  The install runs them before its first change, and /status runs
// them to tell whether /install would go through.
//
// Each failure is the one the install would have ended with at that step,
// so that the user reads the same message either way.
#include "File.h"
#include "FileRules.h"
#include "Installer.h"
#include "SystemError.h"
#include "core/Messages.h"
#include "core/PathParts.h"
#include "files/CodePage.h"
#include "files/FileErrorOutcome.h"
#include "files/InstallerFolder.h"
#include "files/XmlDocumentText.h"
#include "host/ToolbarFileLocation.h"

namespace {

// The folder a file lies in, with its trailing separator ("C:\" for a file
// in a drive's root), however the path spells its separators.
std::string FolderOf(const std::string& path) { return PathFromWide(::FolderOf(PathToWide(path))); }

// Whether a folder is there (and is a folder); a look that fails for
// another reason than absence throws CFileException.
bool IsFolder(const std::string& path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status) && (status.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether CFile::MakeWritable would succeed, without changing anything: a
// file without the read-only and hidden attributes needs no change; one
// with them is opened for the right to change its attributes, and closed
// again.  Setting them, even to what they are, would move the file's change
// time and could undo another program's change made at that moment.
bool CanMakeWritable(const std::string& path)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status) || !filerules::IsReadOnlyOrHidden(status.m_dwAttributes))
        return true;
    const HANDLE file = CreateFileW(PathToWide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// A file the install copies from its own folder.
std::optional<ActionOutcome> CheckShippedFile(const std::wstring& folder, const wchar_t* name)
{
    const std::wstring path = folder + L"\\" + name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    const DWORD error = GetLastError();
    if (!filerules::MeansNoFile(error))
        CFileException::ThrowOsError(static_cast<LONG>(error), PathFromWide(path));
    return Failed(msg::PackageFileMissing(PathFromWide(name), PathFromWide(folder)));
}

// A file the install writes through the profile functions, which refuse a
// file whose folder is not there ("... contains an invalid path.").
void CheckProfileFolder(const std::string& file)
{
    if (!IsFolder(FolderOf(file)))
        CFileException::ThrowOsError(ERROR_PATH_NOT_FOUND, file);
}

// Whether the profile functions could write the file, tried without
// writing: the file opened for writing and closed again, or, where it is
// not there yet, its folder opened for the right to add a file.  A refusal
// throws CFileException with the system's code, as the write would.  A file
// another program holds at this moment (the host reading its settings)
// says nothing of the write to come: only trying tells.
void CheckProfileWritable(const std::string& file)
{
    const std::wstring wide = PathToWide(file);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (filerules::MeansNoFile(error)) {
        // The folder by its name without the last separator, but for a
        // drive's root ("C:" alone would be the drive's current folder).
        std::wstring folder = ::FolderOf(wide);
        if (folder.size() > 3)
            folder.pop_back();
        handle = CreateFileW(folder.c_str(), FILE_ADD_FILE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (error != ERROR_SUCCESS && error != ERROR_SHARING_VIOLATION)
        CFileException::ThrowOsError(static_cast<LONG>(error), file);
}

}  // namespace

std::optional<ActionOutcome> CInstaller::CheckInstall(InstallSteps steps)
{
    try {
        return DoCheckInstall(steps);
    } catch (const CFileException& e) {
        return FileErrorOutcome(e);
    }
}

std::optional<ActionOutcome> CInstaller::DoCheckInstall(InstallSteps steps)
{
    const std::wstring folder = InstallerFolder();
    if (std::optional<ActionOutcome> missing = CheckShippedFile(folder, L"KindHarb.exe"))
        return missing;

    if (m_host.product == "Tallowmere") {
        // The detection found dvtedisp.ini; the window has made it writable
        // already, a look that changes nothing has not.
        if (!CanMakeWritable(m_host.displayIni))
            return Failed(msg::AttributesLocked(m_host.displayIni));
        return std::nullopt;
    }

    if (std::optional<ActionOutcome> missing = CheckShippedFile(folder, L"Kindharbour.bmp"))
        return missing;
    const std::string artwork = m_host.swDir + "Content\\Toolbar Artwork\\";
    if (!IsFolder(artwork))
        return Failed(msg::PictureCopyFailed(FormatSystemError(ERROR_PATH_NOT_FOUND)));
    const std::string picture = artwork + "Kindharbour.bmp";
    if (!CanMakeWritable(picture))
        return Failed(msg::AttributesLocked(picture));

    // A document an earlier host user's install gave the button is not read
    // again: that install has written it once for all who share it.
    if (steps.placeButton)
        if (std::optional<ActionOutcome> refusal = CheckToolbarDocument(ToolbarDocumentOf(m_host)))
            return refusal;

    // Visible is written where it is not set: into the user's cadrel.ini,
    // whose folder (DATADIR's WSTN, or the user's under USERS) must be there.
    // It is the install's last step; a refusal found only then would leave
    // the button in a toolbar that stays hidden.
    const std::string cadrelIni = CadrelIniOf(m_host);
    CheckProfileFolder(cadrelIni);
    if (!IsToolbarShown(m_host))
        CheckProfileWritable(cadrelIni);
    return std::nullopt;
}

std::optional<ActionOutcome> CInstaller::CheckToolbarDocument(const std::string& path)
{
    if (!CFile::Exists(path)) {
        // The install creates the document, which takes its folder.
        if (IsFolder(FolderOf(path)))
            return std::nullopt;
        ActionOutcome outcome =
            Failed(CFileException(CFileException::badPath, ERROR_PATH_NOT_FOUND, path).GetErrorMessage());
        outcome.end = ActionOutcome::End::retry;
        outcome.stopIcon = true;
        return outcome;
    }

    if (!CanMakeWritable(path))
        return Failed(msg::AttributesLocked(path));
    ActionOutcome outcome;
    toolbar::Text text;
    if (!m_document.ReadForAction(path, text, outcome))
        return outcome;
    const toolbar::Text original = text;
    if (!m_document.PlaceButton(path, m_host.swDir, text, outcome))
        return outcome;
    if (!IsSafeRewrite(original, text, toolbar::Rewrite::install))
        return Failed(msg::UnableToParse(path));
    m_checkedToolbar = original;
    return std::nullopt;
}
