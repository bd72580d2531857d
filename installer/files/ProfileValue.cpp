#include "ProfileValue.h"

#include <windows.h>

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
