// The host user's custom toolbar document as a file: read in either storage
// form (narrow text in the code page, or UTF-16 XML), created where there
// is none, the Kindharbour button placed in its text, and written back in
// the form it was found in, only where it did not change since it was read.
#pragma once

#include <string>
#include <vector>

#include "File.h"
#include "core/ActionOutcome.h"
#include "core/RewriteCheck.h"
#include "core/ToolbarText.h"

class CToolbarDocument {
public:
    enum class ReadMode { detection, action };
    enum class ReadResult { readable, attributesLocked, notParsable };

    // A new detection: nothing read yet.  `clearAttributes`: a read makes
    // the document writable first and holds it alone while it reads, as
    // the dialog and the actions do; a look that must change nothing
    // passes false and shares the file.
    void Reset(bool clearAttributes);

    // The caller has made sure the file exists.  A file error while opening
    // or reading is thrown as CFileException.
    ReadResult Read(const std::string& path, ReadMode mode, toolbar::Text& text);
    // The reading of the install and remove actions: a document that cannot
    // be read ends the action with its message (false).
    bool ReadForAction(const std::string& path, toolbar::Text& text, ActionOutcome& outcome);
    // Only where no document is.
    static void Create(const std::string& path);

    // The document's text `text`, as read, with the Kindharbour button for
    // a launcher in `swDir` put in: rebuilt where it is, else added before
    // "</Buttons>".  False, with the outcome failed, where that cannot be
    // done.
    bool PlaceButton(const std::string& path, const std::string& swDir, toolbar::Text& text,
                     ActionOutcome& outcome) const;

    // Rewrites the document read last from `original` to `text`; false, with
    // the outcome set, when that would break the document, it changed on
    // disk since it was read, or the rewrite failed.  Files the rewrite left
    // behind are added to the outcome's changed files, and named in its
    // message on failure.
    // `purpose`: the Kindharbour buttons the host is meant to show after it
    // (IsSafeRewrite).
    bool Write(const std::string& path, const toolbar::Text& original, const toolbar::Text& text,
               toolbar::Rewrite purpose, ActionOutcome& outcome);
    // The end of an action: the files the rewrite left behind named in its
    // message, success or not, and listed among its changed files.
    ActionOutcome NameLeftBehind(ActionOutcome outcome);

    // The document as it was read last.
    const CFileStamp& Stamp() const { return m_stamp; }

private:
    bool m_bClearAttributes = true;
    bool m_bUnicode = false;          // stored as UTF-16
    CFileStamp m_stamp;               // the document as it was read last
    std::string m_bytes;              // and its bytes, as stored
    std::vector<std::string> m_leftBehind;  // files the current action's rewrite left
};
