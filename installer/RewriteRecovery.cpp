#include "RewriteRecovery.h"

#include <cstdio>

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
        if (files.Exists(Name::backup) && result.originalInBackup)
            result.leftOver.push_back(Name::backup);
        else if (!Remove(files, Name::backup))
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
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, ".%04d-%02d-%02dT%02d%02d%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    std::string tail = stamp;
    if (attempt > 1)
        tail += "-" + std::to_string(attempt);
    tail += ".bak";
    return documentName + std::wstring(tail.begin(), tail.end());
}

}  // namespace rewrite
