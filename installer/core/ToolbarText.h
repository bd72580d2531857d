// Text operations on the custom toolbar document (CAToolbar.xml).
//
// The installer edits the document as text, never as a DOM.  While it is
// examined or edited the whole document is one UTF-16 working text;
// positions and lengths are in UTF-16 code units.  Tags are recognised only
// in exactly these forms, case-sensitive and without attributes:
// "<Buttons>", "</Buttons>", "<Button>", "</Button>", "<ToolTip>".
//
// Portable: no windows.h.  Conversions between narrow and wide text use the
// Windows code page and live with the Windows code (ToolbarDocument.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace toolbar {

using Text = std::u16string;

// The new document, as CreateToolbarDocument writes it in text mode: no XML
// declaration, LF line ends (CR LF on disk), no line end after the root's
// closing tag.
extern const char kNewDocumentText[];

// Whether the text of one button (a block of the scan, or a Button element
// as the XML parser serialises it) is the Kindharbour button: from its first
// "<ToolTip>" on it contains "Kindharbour".
bool IsOwnButton(std::u16string_view button);

// Result of one button scan.
struct ButtonScan {
    bool found = false;        // a Kindharbour block at or after the start
    size_t begin = 0;          // the block, when found: from the tabs before
    size_t end = 0;            // "<Button>" to past the line feeds after "</Button>"
    bool passedOther = false;  // the scan passed another Button block
};

// Scans the blocks from `start` in document order and stops at the first
// Kindharbour block: one whose text from its first "<ToolTip>" on contains
// "Kindharbour".  A block runs from "<Button>" (widened back over tabs) to
// the end of "</Button>" (widened forward over line feeds).  The scan ends
// when either tag is missing, when "</Button>" does not come after
// "<Button>", or when another button start tag ("<Button" in any form, not
// "<Buttons") stands between them: two buttons are never taken as one
// block, so a button of someone else's is never cut or replaced together
// with ours.  Tags in comments and CDATA sections are stepped over: a
// commented-out button is no button, and an old "</Button>" in a comment
// ends no block.  Linear in the length scanned.
ButtonScan FindOwnButton(const Text& text, size_t start);

// The eight narrow lines of the Kindharbour button element, built from the
// host software folder (which ends with a backslash).
std::string BuildButtonElement(const std::string& swDir);

// Inserts the element before the first "</Buttons>" outside comments and
// CDATA sections, moved back over the tabs directly before it.  Nothing when the text has no "</Buttons>".
std::optional<Text> InsertButtonElement(const Text& text, const Text& element);

// Replaces the block [begin, end) by the element.
Text ReplaceBlock(const Text& text, const ButtonScan& block, const Text& element);

// Cuts every Kindharbour block, scanning again from each cut block's begin,
// in one pass: linear in the text, however many blocks it cuts.  Text in
// comments is never cut.
struct CutResult {
    Text text;
    bool cut = false;          // at least one Kindharbour block was cut
    bool passedOther = false;  // some scan passed another Button block
};
CutResult CutOwnButtons(const Text& text);

// Whether the text still holds a "<Button" tag of any form (with or
// without attributes, in a comment too).  A scan can stop early at a "</Button>" that comes
// before the next "<Button>", so "no other button passed" alone does not
// prove the document empty.
bool HasAnyButtonTag(const Text& text);

// The readability tests of a reading: "<Buttons>" for the actions,
// "Buttons" for the detection.
bool HasButtonsStartTag(const Text& text);
bool MentionsButtons(const Text& text);

// The bytes of the UTF-16 storage form: FF FE, then the code units
// little-endian up to the text's first NUL.
std::string Utf16DocumentBytes(const Text& text);

// Line ends of a UTF-16 document's working text.  The XML parser gives
// every line end of the document as CR LF.  In the working text a line ends
// in LF, as in a narrow document's after its text-mode reading: the element
// the installer builds and the line feeds a block takes along then meet the
// same line ends in both forms, so a replace or a remove leaves no line end
// behind and a second run finds the document as the first left it.  On the
// way to the file every LF becomes CR LF again.  As in text mode, only a CR
// LF pair becomes LF and a lone CR stays, so that LineEndsFromCrLf undoes
// LineEndsToCrLf exactly.
Text LineEndsFromCrLf(const Text& text);
Text LineEndsToCrLf(const Text& text);

}  // namespace toolbar
