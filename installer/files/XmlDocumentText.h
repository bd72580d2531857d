// The MSXML parser: the text of a toolbar document stored as UTF-16, and
// the safety net of every rewrite of the toolbar document.
//
// Every parse keeps white space (preserveWhiteSpace on: a blank between
// two tags and the indentation are text of the document, which a rewrite
// must give back as it found it), prohibits DTDs (ProhibitDTD), resolves
// nothing external (resolveExternals off) and validates nothing
// (validateOnParse off), all set before anything is loaded: a document
// must never make the installer read another file, reach a host on the
// network with the user's account, or expand entities until memory runs
// out.  A document with a DTD is not parsable.  COM is initialised for each
// call alone, and every COM object, BSTR and VARIANT is released on every
// way out, exceptions included.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/RewriteCheck.h"
#include "core/ToolbarText.h"

// The document's serialisation (get_xml) after loading the file at `path`
// (a narrow path in the system's ANSI code page, as the -A functions take
// it).  Nothing when the parser cannot be created or refuses the settings
// above, when the load call fails, or when the loaded document has a DTD.
// A file that is no XML loads without error and gives an empty text: the
// caller's tag test decides whether the text is usable.
std::optional<toolbar::Text> ReadXmlDocumentText(const std::string& path);
// The same from the file's bytes as the caller read them, for a look that
// must not open the file again (a host may be writing it meanwhile).
std::optional<toolbar::Text> ReadXmlDocumentBytes(const std::string& bytes);

// Whether rewriting the toolbar document from the working text `before`
// (as it was read) to `after` (as it is about to be written) is safe.
// Both are parsed in memory (loadXML) with the settings above.  When
// `before` is not well-formed XML, or the parser cannot be created at all,
// true: there is no structure to protect.  Otherwise `after` must parse
// too, its Button elements that are not the Kindharbour button must be
// those of `before`, in the same order, with the same serialisation, and
// its Kindharbour buttons must be those `purpose` means the host to show
// (see RewriteCheck.h).  Call it before every rewrite; false means: change
// nothing and end with the document's "Unable to parse" message.
// Never throws.
bool IsSafeRewrite(const toolbar::Text& before, const toolbar::Text& after, toolbar::Rewrite purpose);

// The Kindharbour buttons of the working text as the host will see them:
// Button elements of the parsed document, none in a comment.  Nothing when
// the text does not parse (or has a DTD).  Never throws.
std::optional<std::size_t> CountOwnButtons(const toolbar::Text& text);
