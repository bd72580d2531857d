// Files and folders of the prefix, read and written as plain bytes, so
// that a test can state exactly what a program must leave behind.  Paths are
// in the ANSI code page, as the programs under test give them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

bool Exists(const std::string& path);
// The whole file, or nothing when it does not exist.
std::optional<std::string> ReadBytes(const std::string& path);
// Replaces the file with these bytes; the folder must exist.
void WriteBytes(const std::string& path, const std::string& bytes);
// Deletes the file if there is one, read-only or not.
void DeleteIfAny(const std::string& path);
// Deletes the folder and everything in it, if it exists.
void DeleteTree(const std::string& folder);
// Creates the folder and any missing parent folders.
void MakeFolders(const std::string& folder);
DWORD Attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES when absent
void SetAttributes(const std::string& path, DWORD attributes);

}  // namespace e2e
