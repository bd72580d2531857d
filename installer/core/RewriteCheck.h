// The safety net of every rewrite of the toolbar document: the text about
// to be written must be as well-formed as the text that was read, and hold
// the same buttons of other people's.  The installer edits the document as
// text, so a tag inside a comment or a CDATA section can mislead its
// operations; the net catches what they cannot see.
//
// Portable: no windows.h.  The parser is handed in; the installer's is
// MSXML (XmlDocumentText.h), the unit tests use a small stand-in.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ToolbarText.h"

namespace toolbar {

// The Button elements of a parsed document, anywhere in it and in document
// order, each as the parser serialises it.
using ButtonList = std::vector<Text>;

// Parses a document: its buttons, or nothing when the text is not
// well-formed XML (or the parser refuses it, as it refuses a DTD).
using ButtonParser = std::function<std::optional<ButtonList>(const Text&)>;

// The buttons that are not the Kindharbour button (IsOwnButton), in order.
ButtonList OtherButtons(const ButtonList& buttons);

// Whether the text holds "<!DOCTYPE" anywhere.  A document with a DTD is
// never rewritten: the installer reads no DTD, so it cannot tell what the
// document means, and the parser refuses it, which would otherwise pass
// for "nothing to protect".
bool HoldsDocumentType(const Text& text);

// The decision on parsed texts.  `before` not parsed: true, there is no
// structure to protect.  Otherwise `after` must have parsed and its other
// buttons must equal those of `before`, one by one in order.
bool KeepsOtherButtons(const std::optional<ButtonList>& before,
                       const std::optional<ButtonList>& after);

// The same on the texts: parses `before`, and `after` only when `before`
// parsed.  A text with a DTD, before or after, is refused unparsed.
bool KeepsOtherButtons(const Text& before, const Text& after, const ButtonParser& parse);

}  // namespace toolbar
