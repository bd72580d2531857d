// The text of an XML document as the MSXML parser serialises it: the way to
// read a toolbar document stored as UTF-16.
#pragma once

#include <optional>
#include <string>

#include "ToolbarText.h"

// Nothing when the parser cannot be created or fails to load the file.  COM
// is initialised for the call alone and always uninitialised before it
// returns.
std::optional<toolbar::Text> ReadXmlDocumentText(const std::string& path);
