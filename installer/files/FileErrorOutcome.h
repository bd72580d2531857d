// A file error an action expected, as the action's ending.
#pragma once

#include "FileException.h"
#include "core/ActionOutcome.h"

// The framework's description of the error, cut as a message box text is.
ActionOutcome FileErrorOutcome(const CFileException& e, std::vector<std::string> changed = {});
