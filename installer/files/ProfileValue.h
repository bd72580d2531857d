// Writing the host's settings files (cadrel.ini, dvtedisp.ini), one value
// at a time through the profile functions, so that every section and key
// the installer does not name stays as it is.
#pragma once

#include <string>

// A null value deletes the key, a null key the whole section.  A write the
// system refuses (the file locked, or not the user's to change) throws
// CFileException with the system's code, naming the file: a setting that
// was not written must never pass for one that was.
void WriteProfileValue(const char* section, const char* key, const char* value,
                       const std::string& file);
