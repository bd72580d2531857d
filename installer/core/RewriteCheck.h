// The safety net of every rewrite of the toolbar document: the text about
// to be written must be as well-formed as the text that was read, and hold
// the same buttons of other people's.  The installer edits the document as
// text, so a tag inside a comment or a CDATA section can mislead its
// operations; the net catches what they cannot see.
//
// Portable: no windows.h.  The parser is handed in; the installer's is
// MSXML (XmlDocumentText.h), the unit tests use a small stand-in.
#pragma once

#include <cstddef>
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

// What a rewrite of the document is for.
enum class Rewrite { install, remove };

// Whether the parsed document, after the rewrite, holds the Kindharbour
// buttons the host is meant to show: after an install at least one, and
// no more than before or one (the install replaces a button or adds one,
// never both); after a remove none.  A button the text operations placed
// or left in a comment is no element, and fails here.
bool LeavesOwnButtonsAsMeant(const ButtonList& before, const ButtonList& after, Rewrite purpose);

// The whole check on the texts: parses `before`, and `after` only when
// `before` parsed; both decisions above must hold.  A text with a DTD,
// before or after, is refused unparsed.
bool IsSafeRewrite(const Text& before, const Text& after, Rewrite purpose, const ButtonParser& parse);

// How many Kindharbour buttons a parsed document holds (IsOwnButton).
std::size_t CountOwnButtons(const ButtonList& buttons);

}  // namespace toolbar
