/*
 * Compares the buttons parsed from a document before and after a rewrite, and refuses the rewrite
 * when another's button changed or the count of own ones does not fit the purpose.
 */
#include "RewriteCheck.h"

#include <algorithm>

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

std::size_t CountOwnButtons(const ButtonList& buttons)
{
    std::size_t own = 0;
    for (const Text& button : buttons)
        if (IsOwnButton(button))
            ++own;
    return own;
}

bool LeavesOwnButtonsAsMeant(const ButtonList& before, const ButtonList& after, Rewrite purpose)
{
    const std::size_t own = CountOwnButtons(after);
    if (purpose == Rewrite::remove)
        return own == 0;
    // With 2 own buttons before, 1 or 2 may stand after; with 0 before, exactly 1.
    return own >= 1 && own <= std::max<std::size_t>(1, CountOwnButtons(before));
}

bool IsSafeRewrite(const Text& before, const Text& after, Rewrite purpose, const ButtonParser& parse)
{
    if (HoldsDocumentType(before) || HoldsDocumentType(after))
        return false;
    const std::optional<ButtonList> parsedBefore = parse(before);
    // Neither decision below runs then, so `after` is not even parsed.
    if (!parsedBefore)
        return true;
    const std::optional<ButtonList> parsedAfter = parse(after);
    // The order matters: KeepsOtherButtons is false for an empty parsedAfter, so && stops before
    // *parsedAfter is read.
    return KeepsOtherButtons(parsedBefore, parsedAfter) &&
           LeavesOwnButtonsAsMeant(*parsedBefore, *parsedAfter, purpose);
}

}  // namespace toolbar
