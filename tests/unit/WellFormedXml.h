// A small checker of well-formed XML, standing in for the platform's parser
// where the tests exercise the rewrite check natively.  It knows elements,
// attributes, character and entity references, comments, CDATA sections and
// processing instructions; like the installer's parser settings it refuses
// any DTD.  A Button element's "serialisation" is its text as it stands.
#pragma once

#include <optional>

#include "RewriteCheck.h"

std::optional<toolbar::ButtonList> ParseWellFormedButtons(const toolbar::Text& text);
