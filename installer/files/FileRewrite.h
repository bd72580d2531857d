// Writing the toolbar document: rewriting it whole without ever leaving it
// half written, cut, or stripped of its protections, and creating a new one
// without ever overwriting one that exists.
#pragma once

#include <string>
#include <vector>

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

// Thrown by RewriteFile when a failure left the document or copies of it
// in a state that the system's text alone does not tell: the message names
// the files (see RewriteFile).  Not a CFileException.
class CRewriteFailure {
public:
    explicit CRewriteFailure(std::string message) : m_strMessage(std::move(message)) {}
    std::string m_strMessage;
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
// ReplaceFile is given a backup name beside the file, named as below, so
// that the original is under a known name whatever step fails.  A sharing
// violation (a virus scanner looking at the new file) is tried again for
// up to a second.  Where ReplaceFile stops half-way, nothing is deleted
// until a file stands at the path again: the original is moved back, or
// else the new file is moved in (CRewriteFailure: msg::PreviousContentKept),
// or both stay where they are (CRewriteFailure: msg::DocumentNotPutBack).
// A file that vanished between the check and the replacement was taken away
// by another program, which puts its own in its place: the new file is
// deleted, nothing is put at the path, and CFileChangedException is thrown.
//
// The check cannot keep another program from renaming its own file onto
// the path (the file read must be shared for deleting, for ReplaceFile):
// after ReplaceFile, the file it moved to the backup name is compared with
// the file that was read: by volume and file index, or, where the volume
// gives no index or a new one on a rename, by its bytes against `readBytes`,
// the bytes that were read (rewrite::IdentityOf).  When it is another, it
// is put back at the path over the new content and CFileChangedException is
// thrown; where that fails, it is kept under the backup name
// (CRewriteFailure: msg::ChangedFileKept).
//
// When the user may write the file but not delete it (no delete access, or
// ReplaceFile refused with access denied), where the file system does not
// do ReplaceFile (it answers that the function, the request or a parameter
// is not supported), or no file can be created in the folder (a folder the
// user may not add files to), the file is rewritten in place instead,
// under an exclusive handle: its old content is first copied to a backup in
// the user's temporary folder (GetTempPath), and written back if writing the
// new content fails; the copy is deleted once the file holds
// either content whole.  Where even that writing back failed, the copy stays
// and CRewriteFailure (msg::DocumentMayBeIncomplete) names it.  Without that
// copy nothing is written, and the failure names the folder with the
// system's cause.
//
// A backup is named "<document name>.<local time>.bak", for example
// "CAToolbar.xml.2026-12-15T113000.bak" (RewriteRecovery.h).
//
// Every file this function made and could not delete, and every copy it
// kept, is added to `leftOver`, on success and on failure alike; a failure
// that left one names it in its message (rewrite::NameLeftOver is for the
// caller to name the others, after a success message or a CFileException's
// or CFileChangedException's text).
//
// Every other failure throws CFileException with the system's code, naming
// `path` (a file held open without sharing gives the sharing violation, a
// read-only one or one that cannot be replaced the access denial, a full
// disk the disk-full text); the file is then as it was.
void RewriteFile(const std::string& path, const std::string& bytes, const CFileStamp& expected,
                 const std::string& readBytes, std::vector<std::string>& leftOver);

// Creates the file `path` with `bytes` as its content, only if no file of
// that name exists (CREATE_NEW): an existing file is never truncated.  A
// file that exists already throws CFileException with ERROR_FILE_EXISTS;
// any other failure throws CFileException with the system's code, naming
// `path`.  A file whose writing fails after it was created is deleted, so
// that no half-written document is left for the next run to find.
void WriteNewFile(const std::string& path, const std::string& bytes);
