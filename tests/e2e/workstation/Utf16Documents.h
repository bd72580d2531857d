// What an install or a remove promises a UTF-16 toolbar document on Windows.
// The installer reads such a document through the system's XML parser and
// writes back the parser's text, whose layout around the buttons (line ends,
// a final line end) is the parser's own: Wine's MSXML is known byte for
// byte, Microsoft's is not.  What holds whatever the parser's layout: the
// document stays UTF-16 LE with its byte-order mark and well-formed, holds
// the expected buttons once each with their text unchanged, and a second
// run gives the same bytes as the first.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The document's text in UTF-8, line ends as they are; nothing when the
// bytes are not FF FE and UTF-16 LE.
std::optional<std::string> Utf8FromUtf16Document(const std::optional<std::string>& bytes);

// The same with LF line ends.
std::optional<std::string> Utf16DocumentText(const std::optional<std::string>& bytes);

// True when the system's XML parser (MSXML) reads the file as a
// well-formed document.
bool IsWellFormedXml(const std::string& path);

// The promises above that the document at `path` breaks, one a line; empty
// when it keeps them all.  `buttons` are the Button elements it must hold,
// each in UTF-8 with LF line ends, as Button() builds them.
std::string BrokenUtf16Promises(const std::string& path, const std::vector<std::string>& buttons);

}  // namespace e2e
