// The decisions of the toolbar document's rewrite around ReplaceFile: what
// follows a refused ReplaceFile, how the files are put in order after it
// stopped half-way, so that a file always stands at the document's path and
// the previous content is never lost, what becomes of the file it moved
// aside when it succeeded, and what the user is told.  The Win32 side
// (FileRewrite.cpp) looks and acts; it decides nothing of this itself.
//
// Portable: no windows.h.  Win32 error codes are compared by number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rewrite {

// The three names of a replacement: the document, the backup name given to
// ReplaceFile (an empty placeholder until the original is moved there) and
// the temporary file with the new content.
enum class Name { document, backup, temporary };

// How often a move or a deletion is tried, and ReplaceFile called, when a
// program holds a file for a moment (a virus scanner looking at the new
// file just closed); the side that acts pauses between two tries.
inline constexpr int kTries = 10;
inline constexpr unsigned kPauseMilliseconds = 100;

// What follows a ReplaceFile that failed with `error`, the `tries`th call.
enum class AfterReplace {
    retry,    // a sharing violation, or the new file held when it was to be moved,
              // both files still where they were: call it again
    inPlace,  // access denied with the document in place: the user may write it
              // but not delete it; or a file system (a network server) that does
              // not do what ReplaceFile asks of it.  The document is rewritten in
              // place
    recover,  // anything else: Recover, then report
};
AfterReplace DecideAfterReplace(unsigned long error, bool documentStands, bool temporaryStands,
                                int tries);

// What is known of a file: where it is (the volume's serial number and the
// file's index on it, which a rename keeps on most volumes) and its stamp.
struct FileFacts {
    unsigned long volume = 0;
    unsigned long long index = 0;
    unsigned long long size = 0;
    unsigned long long lastWrite = 0;
};

// Whether `now` is the very file `read` was taken of.  The same volume and
// file index tell it is; another index (or volume) that it is not, however
// alike the stamps: a host's save of the same size within the same
// write-time tick is another file.  Where the volume gives no index (0) or
// gives a file a new one when it is renamed (FAT numbers files by their
// directory entries; `indexesKept` false), the index tells nothing: only
// the bytes can, compared with the bytes that were read.
enum class Identity { fileRead, another, compareBytes };
Identity IdentityOf(const FileFacts& read, const FileFacts& now, bool indexesKept);

// Whether the volume keeps a file's index through a rename, as seen on one
// file before and after its rename (the new content, which ReplaceFile
// renames onto the document's name).
bool KeepsIndex(const FileFacts& before, const FileFacts& after);

// What the recovery can see and do.  Each action returns false when it
// failed; a move never replaces an existing file, a replacement does.
class Files {
public:
    virtual ~Files();
    virtual bool Exists(Name name) = 0;
    // The file under the name is the document as it was read (its stamp),
    // or, under the backup name, anything but the empty placeholder: what
    // ReplaceFile moved there is never deleted unlooked at.
    virtual bool HoldsOriginal(Name name) = 0;
    // The file under the name is the very file that was read (IdentityOf).
    virtual bool IsFileRead(Name name) = 0;
    virtual bool Move(Name from, Name to) = 0;
    virtual bool Replace(Name from, Name to) = 0;
    virtual bool Delete(Name name) = 0;
    virtual void Pause() = 0;
};

// What stands at the document's path after the recovery.
enum class Content {
    original,     // the document as it was read
    replacement,  // the new content
    other,        // a file this run did not put there (another program saved)
    none,         // nothing: see the left-over files
    gone,         // nothing, and the original is not under the backup name
                  // either: another program took the document away
};

struct Recovery {
    Content document = Content::none;
    bool originalInBackup = false;  // the original was under the backup name
    // Another program's file was under the backup name, and stays there: it
    // could not be put back at the document's path.
    bool otherInBackup = false;
    std::vector<Name> leftOver;     // files that stay: kept on purpose, or undeletable
};

// After a failed ReplaceFile.  Nothing is deleted until a file stands at
// the document's path: the original is moved back from the backup name
// (tried kTries times), or else the new file is moved in, but only where
// the original is known to be under the backup name.  Then the new file
// goes, and the backup placeholder, unless it holds the original that the
// document does not hold: that one is kept and listed.  Where the document
// is gone and the original is not under the backup name, another program
// took it away (a host that saves by renaming its document away first and
// its new one in after): nothing is put in its way, the new file and the
// placeholder go (Content::gone).
Recovery Recover(Files& files);

// After a ReplaceFile that succeeded: the new content stands at the path,
// and under the backup name what stood there.  When that is the file that
// was read, it is deleted (listed when it stays).  When it is not, another
// program renamed its own file onto the path after the check: that file is
// put back over the new content (Content::other), or, where that fails,
// kept under the backup name and listed (otherInBackup).
Recovery Settle(Files& files);

// How a rewrite ends, as the user is told.
enum class Told {
    done,        // the document holds the new content
    fileError,   // the system's error naming the document, which is as it was
                 // or holds another program's save
    changed,     // msg::DocumentChanged: another program's save, or its taking
                 // the document away, stands
    filesNamed,  // `message`, which names the files that hold each content
};

struct Ending {
    Told told = Told::fileError;
    std::string message;  // Told::filesNamed only
};

// The names of a replacement, as the user reads them.
struct Paths {
    std::string document, backup, temporary;
};

// After ReplaceFile: `replaced` whether it succeeded, `files` what Settle
// (it succeeded) or Recover (it failed, with the error's text `fileError`)
// made of the files.
Ending EndOfReplacement(bool replaced, const Recovery& files, std::string_view fileError,
                        const Paths& paths);

// After an in-place rewrite whose writing failed with `fileError`: the old
// content written back (`writtenBack`), or else kept only in `backup`.
Ending EndOfInPlace(bool writtenBack, std::string_view fileError, std::string_view document,
                    std::string_view backup);

// `text` with each of the files left over that it does not name yet named
// after it (msg::FileLeftBehind), in order.
std::string NameLeftOver(std::string text, const std::vector<std::string>& leftOver);

// The name of a backup copy a person recognises: the document's name, the
// local time and ".bak", e.g. "CAToolbar.xml.2026-12-15T113000.bak"; from
// the second `attempt` on (a name taken already) "-2", "-3" before ".bak".
struct LocalTime {
    int year, month, day, hour, minute, second;
};
std::wstring BackupName(const std::wstring& documentName, const LocalTime& time, int attempt);

}  // namespace rewrite
