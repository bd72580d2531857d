#include "ProfileValue.h"

#include "CodePage.h"
#include "FileException.h"

void WriteProfileValue(const char* section, const char* key, const char* value,
                       const std::string& file)
{
    if (WritePrivateProfileStringA(section, key, value, file.c_str()))
        return;
    const DWORD error = GetLastError();
    // A refusal without a code still is a refusal.
    if (error == ERROR_SUCCESS)
        throw CFileException(CFileException::genericException, 0, file);
    CFileException::ThrowOsError(static_cast<LONG>(error), file);
}

// Only "not there" is absence: a folder in the file's place, a file the
// user may not read or one held alone by another program is a look that
// failed.
CSettingsFileRead::CSettingsFileRead(const std::string& file)
{
    m_hFile = CreateFileW(PathToWide(file).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile != INVALID_HANDLE_VALUE)
        return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return;
    CFileException::ThrowOsError(static_cast<LONG>(error), file);
}

CSettingsFileRead::~CSettingsFileRead()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}
