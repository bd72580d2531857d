/*
 * Builders for the two common endings, so that an action can return its message and changed files
 * in one expression.
 */
#include "ActionOutcome.h"

#include <utility>

ActionOutcome Succeeded(std::string text, int dialogResult, std::vector<std::string> changed)
{
    ActionOutcome outcome;
    outcome.end = ActionOutcome::End::succeeded;
    outcome.text = std::move(text);
    outcome.dialogResult = dialogResult;
    outcome.changedFiles = std::move(changed);
    return outcome;
}

ActionOutcome Failed(std::string text, std::vector<std::string> changed)
{
    ActionOutcome outcome;
    outcome.end = ActionOutcome::End::failed;
    // dialogResult and stopIcon keep the struct's defaults, 2 and false.
    outcome.text = std::move(text);
    outcome.changedFiles = std::move(changed);
    return outcome;
}
