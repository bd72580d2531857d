/*
 * Turns Win32 error codes into exceptions and exceptions into readable text. ThrowOsError sorts
 * the code into a cause and throws it together with the code and the file name; GetErrorMessage
 * later picks a sentence by the cause alone and puts the name in.
 */
#include "FileException.h"

// Many codes share one cause, so the mapping cannot be reversed; a caller that needs the exact
// code reads m_lOsError.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR:                  return none;
    case ERROR_FILE_NOT_FOUND:      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:       return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:       return accessDenied;
    case ERROR_INVALID_HANDLE:      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:   return removeCurrentDir;
    case ERROR_CANNOT_MAKE:         return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:       return badSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:         return hardIO;
    case ERROR_SHARING_VIOLATION:   return sharingViolation;
    case ERROR_LOCK_VIOLATION:      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:    return diskFull;
    case ERROR_HANDLE_EOF:          return endOfFile;
    // ERROR_FILE_EXISTS, for one, has no case of its own and ends here.
    default:                        return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, const std::string& fileName)
{
    throw CFileException(OsErrorToException(lOsError), lOsError, fileName);
}

// Gives a string literal, so the pointer stays valid; %1 marks the place of the file name.
static const char* DescriptionFormat(int cause)
{
    switch (cause) {
    case CFileException::none:             return "No error occurred.";
    case CFileException::fileNotFound:     return "%1 was not found.";
    case CFileException::badPath:          return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles: return "%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied:     return "Access to %1 was denied.";
    case CFileException::invalidFile:      return "An incorrect file handle was associated with %1.";
    case CFileException::removeCurrentDir: return "%1 could not be removed because it is the current directory.";
    case CFileException::directoryFull:    return "%1 could not be created because the directory is full.";
    case CFileException::badSeek:          return "Seek failed on %1";
    case CFileException::hardIO:           return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation:    return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull:         return "Disk full while accessing %1.";
    case CFileException::endOfFile:        return "An attempt was made to access %1 past its end.";
    // Serves genericException as well as a cause number outside the enum, so the result is never
    // null.
    default:                               return "An unexpected error occurred while accessing %1.";
    }
}

std::string CFileException::GetErrorMessage() const
{
    std::string text = DescriptionFormat(m_cause);
    size_t at = text.find("%1");
    // The text for none has no %1 and is returned as it stands. Elsewhere only the first %1 is
    // replaced, so a file name that itself contains %1 is kept literally. With sharingViolation
    // and a.txt the result is "A sharing violation occurred while accessing a.txt."
    if (at != std::string::npos)
        text.replace(at, 2, m_strFileName.empty() ? "an unnamed file" : m_strFileName);
    return text;
}
