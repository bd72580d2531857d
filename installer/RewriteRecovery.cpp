#include "RewriteRecovery.h"

namespace rewrite {

namespace {

constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kSharingViolation = 32;

// An action tried until it succeeds, at most kTries times.
template <class Action>
bool Repeatedly(Files& files, Action action)
{
    for (int attempt = 1;; ++attempt) {
        if (action())
            return true;
        if (attempt == kTries)
            return false;
        files.Pause();
    }
}

// Deletes what is under the name, if anything; false when it stays.
bool Remove(Files& files, Name name)
{
    return !files.Exists(name) || Repeatedly(files, [&] { return files.Delete(name); }) ||
           !files.Exists(name);
}

}  // namespace

Files::~Files() = default;

AfterReplace DecideAfterReplace(unsigned long error, bool documentStands, bool temporaryStands,
                                int tries)
{
    // Whatever the code says, a document that is not at its path any more
    // calls for the recovery.
    if (!documentStands || !temporaryStands)
        return AfterReplace::recover;
    if (error == kSharingViolation && tries < kTries)
        return AfterReplace::retry;
    if (error == kAccessDenied)
        return AfterReplace::inPlace;
    return AfterReplace::recover;
}

Recovery Recover(Files& files)
{
    Recovery result;
    result.originalInBackup = files.Exists(Name::backup) && files.HoldsOriginal(Name::backup);

    if (files.Exists(Name::document)) {
        result.document = files.HoldsOriginal(Name::document) ? Content::original : Content::other;
    } else if (result.originalInBackup &&
               Repeatedly(files, [&] { return files.Move(Name::backup, Name::document); })) {
        result.document = Content::original;
    } else if (files.Exists(Name::temporary) &&
               Repeatedly(files, [&] { return files.Move(Name::temporary, Name::document); })) {
        result.document = Content::replacement;
    }

    if (result.document == Content::none) {
        // Both stay: one holds the previous content, the other the new one.
        if (result.originalInBackup || !Remove(files, Name::backup))
            result.leftOver.push_back(Name::backup);
        if (files.Exists(Name::temporary))
            result.leftOver.push_back(Name::temporary);
        return result;
    }
    if (!Remove(files, Name::temporary))
        result.leftOver.push_back(Name::temporary);
    const bool keepBackup = result.originalInBackup && result.document != Content::original &&
                            files.Exists(Name::backup);
    if (keepBackup || !Remove(files, Name::backup))
        result.leftOver.push_back(Name::backup);
    return result;
}

std::wstring BackupName(const std::wstring& documentName, const LocalTime& time, int attempt)
{
    // Digits by hand: the printf family would bring a formatter of its own
    // into the program.
    std::wstring name = documentName;
    const auto digits = [&name](int value, int width) {
        std::wstring text;
        do {
            text.insert(text.begin(), static_cast<wchar_t>(L'0' + value % 10));
            value /= 10;
        } while (value > 0 || static_cast<int>(text.size()) < width);
        name += text;
    };
    name += L'.';
    digits(time.year, 4);
    name += L'-';
    digits(time.month, 2);
    name += L'-';
    digits(time.day, 2);
    name += L'T';
    digits(time.hour, 2);
    digits(time.minute, 2);
    digits(time.second, 2);
    if (attempt > 1) {
        name += L'-';
        digits(attempt, 1);
    }
    return name + L".bak";
}

}  // namespace rewrite
