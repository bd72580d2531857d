// The looks before an install: everything that would stop it part-way and
// can be seen without changing anything, in the order the install meets
// it.  The install runs them before its first change, and /status runs
// them to tell whether /install would go through.
//
// Each failure is the one the install would have ended with at that step,
// so that the user reads the same message either way.
#include "CodePage.h"
#include "File.h"
#include "FileRules.h"
#include "Installer.h"
#include "Messages.h"
#include "SystemError.h"
#include "XmlDocumentText.h"

namespace {

// The folder a file lies in, with its trailing backslash ("C:\" for a file
// in a drive's root).  Cut in UTF-16: in a double-byte code page the
// second byte of a character may be a backslash.
std::string FolderOf(const std::string& path)
{
    const std::wstring wide = PathToWide(path);
    const size_t slash = wide.rfind(L'\\');
    return slash == std::wstring::npos ? std::string() : PathFromWide(wide.substr(0, slash + 1));
}

// Whether a folder is there (and is a folder); a look that fails for
// another reason than absence throws CFileException.
bool IsFolder(const std::string& path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status) && (status.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether CFile::MakeWritable would succeed, without changing anything:
// a file without the read-only and hidden attributes needs no change; on
// one with them, its own attributes are set again, which takes the same
// right as clearing them and leaves every attribute as it was.
bool CanMakeWritable(const std::string& path)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status) || !filerules::IsReadOnlyOrHidden(status.m_dwAttributes))
        return true;
    const DWORD kept = filerules::WritableAttributes(status.m_dwAttributes);
    const DWORD same = (status.m_dwAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) |
                       (kept == FILE_ATTRIBUTE_NORMAL ? 0 : kept);
    return SetFileAttributesA(path.c_str(), same) != FALSE;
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

    if (m_strProduct == "Tallowmere") {
        // The detection found dvtedisp.ini; the window has made it writable
        // already, a look that changes nothing has not.
        if (!CanMakeWritable(m_strDisplayIni))
            return Failed(msg::AttributesLocked(m_strDisplayIni));
        return std::nullopt;
    }

    if (std::optional<ActionOutcome> missing = CheckShippedFile(folder, L"Kindharbour.bmp"))
        return missing;
    const std::string artwork = m_strSwDir + "Content\\Toolbar Artwork\\";
    if (!IsFolder(artwork))
        return Failed(msg::PictureCopyFailed(FormatSystemError(ERROR_PATH_NOT_FOUND)));
    const std::string picture = artwork + "Kindharbour.bmp";
    if (!CanMakeWritable(picture))
        return Failed(msg::AttributesLocked(picture));

    // A document an earlier host user's install gave the button is not read
    // again: that install has written it once for all who share it.
    if (steps.placeButton)
        if (std::optional<ActionOutcome> refusal = CheckToolbarDocument(GetToolbarFilePath()))
            return refusal;

    // Visible is written where it is not set: into the user's cadrel.ini,
    // whose folder (DATADIR's WSTN, or the user's under USERS) must be there.
    CheckProfileFolder(GetCadrelIniPath());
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
    if (!ReadToolbarDocumentForAction(path, text, outcome))
        return outcome;
    const toolbar::Text original = text;
    if (!PlaceToolbarButton(path, text, outcome))
        return outcome;
    if (!IsSafeRewrite(original, text))
        return Failed(msg::UnableToParse(path));
    m_checkedToolbar = original;
    return std::nullopt;
}
