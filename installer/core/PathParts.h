// The folder and the name of a file's path.  Windows takes "/" for "\"
// anywhere in a path, and so must every cut of one: a path the user spelt
// with slashes names the same file.  Cut in UTF-16, where no trail byte of
// a double-byte character can pass for a separator.  Portable: no
// windows.h.
#pragma once

#include <string>
#include <string_view>

// Up to and including the last "\" or "/" ("C:\" for a file in a drive's
// root); empty for a path without one.
std::wstring FolderOf(std::wstring_view path);

// What follows the last "\" or "/": the file's own name; the whole path
// where it has none.
std::wstring NameOf(std::wstring_view path);
