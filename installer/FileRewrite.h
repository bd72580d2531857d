// Writing the toolbar document: rewriting it whole without ever leaving it
// half written, cut, or stripped of its protections, and creating a new one
// without ever overwriting one that exists.
#pragma once

#include <string>

#include "File.h"
#include "FileException.h"

// Thrown by RewriteFile when the file on disk is no longer the one that was
// read (another program saved it, or deleted it, in between).  Nothing has
// been changed.  The message to show is msg::DocumentChanged(m_strFileName).
// Not a CFileException: it must not be reported as a file error.
class CFileChangedException {
public:
    explicit CFileChangedException(std::string fileName) : m_strFileName(std::move(fileName)) {}
    std::string m_strFileName;
};

// Replaces the content of the existing file `path` (a narrow path in the
// system's ANSI code page) by `bytes`.
//
// `expected` is the file's stamp taken when it was read (CFile::GetStamp on
// the open file, or CFile::GetStamp(path) right after reading).  Just before
// the file is replaced, while other programs are kept from writing to it,
// its size and last-write time are compared with it; when they differ, or
// the file is gone, nothing is changed and CFileChangedException is thrown.
//
// The new content goes to a temporary file (khb*.tmp) in the same folder,
// is flushed, and takes the file's place with ReplaceFile, which keeps the
// file's access rights, attributes, alternate streams and creation time.
// Where ReplaceFile stops half-way (ERROR_UNABLE_TO_REMOVE_REPLACED,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) the
// original is put back under its name, as Microsoft documents these cases,
// and the failure is reported.  Only when the file vanished between the
// check and the replacement does the new file take its place by renaming.
//
// When no file can be created in the folder (a folder the user may not
// add files to, although the document itself is writable), the file is
// rewritten in place instead, under an exclusive handle: its old content is
// first copied to khb*.tmp in the user's temporary folder (GetTempPath),
// and written back if writing the new content fails; the copy is deleted
// once the file holds either content whole.  It stays in the temporary
// folder only if even that writing back failed.  Without that copy nothing
// is written, and the failure names the folder with the system's cause.
//
// Every other failure throws CFileException with the system's code, naming
// `path` (a file held open without sharing gives the sharing violation, a
// read-only one or one that cannot be replaced the access denial, a full
// disk the disk-full text); the file is then as it was, and no temporary
// file is left behind.
void RewriteFile(const std::string& path, const std::string& bytes, const CFileStamp& expected);

// Creates the file `path` with `bytes` as its content, only if no file of
// that name exists (CREATE_NEW): an existing file is never truncated.  A
// file that exists already throws CFileException with ERROR_FILE_EXISTS;
// any other failure throws CFileException with the system's code, naming
// `path`.  A file whose writing fails after it was created is deleted, so
// that no half-written document is left for the next run to find.
void WriteNewFile(const std::string& path, const std::string& bytes);
