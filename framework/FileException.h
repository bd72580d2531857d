// A failed file operation: the cause, the system error code and the file.
// Thrown by value by CFile and caught where the programs decide what the
// user sees.
#pragma once

#include <windows.h>

#include <string>

class CFileException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(int cause, LONG lOsError, std::string fileName)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(std::move(fileName))
    {
    }

    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, const std::string& fileName);

    // The standard description of the cause, naming the file.
    std::string GetErrorMessage() const;

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};
