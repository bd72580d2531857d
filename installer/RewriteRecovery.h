// The decisions of the toolbar document's rewrite when a step fails: what
// follows a refused ReplaceFile, and how the files are put in order after
// it stopped half-way, so that a file always stands at the document's path
// and the previous content is never lost.  The Win32 side (FileRewrite.cpp)
// looks and acts; it decides nothing of this itself.
//
// Portable: no windows.h.  Win32 error codes are compared by number.
#pragma once

#include <string>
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
    retry,    // a sharing violation, both files still where they were: call it again
    inPlace,  // access denied with the document in place: the user may write it
              // but not delete it, so it is rewritten in place
    recover,  // anything else: Recover, then report
};
AfterReplace DecideAfterReplace(unsigned long error, bool documentStands, bool temporaryStands,
                                int tries);

// What the recovery can see and do.  Each action returns false when it
// failed; a move never replaces an existing file.
class Files {
public:
    virtual ~Files();
    virtual bool Exists(Name name) = 0;
    // The file under the name is the document as it was read (its stamp).
    virtual bool HoldsOriginal(Name name) = 0;
    virtual bool Move(Name from, Name to) = 0;
    virtual bool Delete(Name name) = 0;
    virtual void Pause() = 0;
};

// What stands at the document's path after the recovery.
enum class Content {
    original,     // the document as it was read
    replacement,  // the new content
    other,        // a file this run did not put there (another program saved)
    none,         // nothing: see the left-over files
};

struct Recovery {
    Content document = Content::none;
    bool originalInBackup = false;  // the original was under the backup name
    std::vector<Name> leftOver;     // files that stay: kept on purpose, or undeletable
};

// After a failed ReplaceFile.  Nothing is deleted until a file stands at
// the document's path: the original is moved back from the backup name
// (tried kTries times), or else the new file is moved in.  Then the new
// file goes, and the backup placeholder, unless it holds the original that
// the document does not hold: that one is kept and listed.
Recovery Recover(Files& files);

// The name of a backup copy a person recognises: the document's name, the
// local time and ".bak", e.g. "CAToolbar.xml.2026-12-15T113000.bak"; from
// the second `attempt` on (a name taken already) "-2", "-3" before ".bak".
struct LocalTime {
    int year, month, day, hour, minute, second;
};
std::wstring BackupName(const std::wstring& documentName, const LocalTime& time, int attempt);

}  // namespace rewrite
