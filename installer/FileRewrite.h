// Rewriting a file whole without ever leaving it half written.
#pragma once

#include <string>

// Replaces the file's content by `bytes`.  The new content goes to a
// temporary file in the same folder, is flushed, and then takes the file's
// place in one step, so a failure at any point leaves the old file whole
// and no temporary file behind.  Failures throw CFileException naming
// `path`, with the cause the system gave (a file held open without sharing
// gives the sharing violation, a read-only one the access denial).
void RewriteFile(const std::string& path, const std::string& bytes);
