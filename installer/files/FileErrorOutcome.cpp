/*
 * Builds a failed outcome from a file exception's message, at most 1023 characters.
 */
#include "FileErrorOutcome.h"

#include <utility>

ActionOutcome FileErrorOutcome(const CFileException& e, std::vector<std::string> changed)
{
    return Failed(e.GetErrorMessage().substr(0, 1023), std::move(changed));
}
