#include "RewriteCheck.h"

namespace toolbar {

ButtonList OtherButtons(const ButtonList& buttons)
{
    ButtonList others;
    for (const Text& button : buttons)
        if (!IsOwnButton(button))
            others.push_back(button);
    return others;
}

bool HoldsDocumentType(const Text& text) { return text.find(u"<!DOCTYPE") != Text::npos; }

bool KeepsOtherButtons(const std::optional<ButtonList>& before,
                       const std::optional<ButtonList>& after)
{
    if (!before)
        return true;
    return after && OtherButtons(*before) == OtherButtons(*after);
}

bool KeepsOtherButtons(const Text& before, const Text& after, const ButtonParser& parse)
{
    if (HoldsDocumentType(before) || HoldsDocumentType(after))
        return false;
    const std::optional<ButtonList> parsedBefore = parse(before);
    if (!parsedBefore)
        return true;
    return KeepsOtherButtons(parsedBefore, parse(after));
}

}  // namespace toolbar
