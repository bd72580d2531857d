// Reading and writing the host's settings files (cadrel.ini, dvtedisp.ini),
// one value at a time through the profile functions, so that every section
// and key the installer does not name stays as it is.
#pragma once

#include <windows.h>

#include <string>

// A null value deletes the key, a null key the whole section.  A write the
// system refuses (the file locked, or not the user's to change) throws
// CFileException with the system's code, naming the file: a setting that
// was not written must never pass for one that was.
void WriteProfileValue(const char* section, const char* key, const char* value,
                       const std::string& file);

// The profile functions answer with the default whenever they cannot open
// the file, so a file the host holds while it saves, or one the user may
// not read, would pass for one without the value: no Path (the default
// document), no menu item, a hidden toolbar.  Every read of a settings
// file is made while one of these holds it open: taken first, it tells a
// file that is not there (no hold, every read gives its default) from one
// that cannot be read (CFileException with the system's code, naming the
// file).  It shares reading, writing and deleting, as the profile functions
// do, so it keeps nobody from the file but a program that wants it alone,
// and such a program cannot take it between the look and the read.
class CSettingsFileRead {
public:
    explicit CSettingsFileRead(const std::string& file);  // throws
    ~CSettingsFileRead();
    CSettingsFileRead(const CSettingsFileRead&) = delete;
    CSettingsFileRead& operator=(const CSettingsFileRead&) = delete;

    // The file is there (and held); false: it is not.
    bool Exists() const { return m_hFile != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
