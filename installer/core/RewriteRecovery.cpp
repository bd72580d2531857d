#include "RewriteRecovery.h"

#include "Messages.h"

namespace rewrite {

namespace {

constexpr unsigned long kInvalidFunction = 1;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kNotSupported = 50;
constexpr unsigned long kInvalidParameter = 87;
constexpr unsigned long kUnableToMoveReplacement = 1176;

// What a file system answers for an operation it does not do, such as
// ReplaceFile on some network servers.
bool MeansNotSupported(unsigned long error)
{
    return error == kInvalidFunction || error == kNotSupported || error == kInvalidParameter;
}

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

Identity IdentityOf(const FileFacts& read, const FileFacts& now, bool indexesKept)
{
    if (read.index == 0 || !indexesKept)
        return Identity::compareBytes;
    return now.volume == read.volume && now.index == read.index ? Identity::fileRead
                                                                : Identity::another;
}

bool KeepsIndex(const FileFacts& before, const FileFacts& after)
{
    return before.index != 0 && after.volume == before.volume && after.index == before.index;
}

AfterReplace DecideAfterReplace(unsigned long error, bool documentStands, bool temporaryStands,
                                int tries)
{
    // Whatever the code says, a document that is not at its path any more
    // calls for the recovery.
    if (!documentStands || !temporaryStands)
        return AfterReplace::recover;
    // A program that holds the new file for a moment (a virus scanner) is
    // met as a sharing violation where it opened the file before the call,
    // and as "unable to move the replacement" where it came between the
    // call's own steps; both files are then where they were, and waiting
    // serves either.
    if ((error == kSharingViolation || error == kUnableToMoveReplacement) && tries < kTries)
        return AfterReplace::retry;
    if (error == kAccessDenied || MeansNotSupported(error))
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
    } else if (result.originalInBackup && files.Exists(Name::temporary) &&
               Repeatedly(files, [&] { return files.Move(Name::temporary, Name::document); })) {
        result.document = Content::replacement;
    } else if (!result.originalInBackup) {
        // Not ours to fill: the program that took the document away puts
        // its own there.
        result.document = Content::gone;
        for (Name name : {Name::temporary, Name::backup})
            if (!Remove(files, name))
                result.leftOver.push_back(name);
        return result;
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

Recovery Settle(Files& files)
{
    Recovery result;
    result.document = Content::replacement;
    if (!files.Exists(Name::backup))
        return result;
    if (files.IsFileRead(Name::backup)) {
        result.originalInBackup = true;
        if (!Remove(files, Name::backup))
            result.leftOver.push_back(Name::backup);
        return result;
    }
    // Another program's save, renamed onto the path between the check and
    // ReplaceFile: it goes back where that program put it.
    if (Repeatedly(files, [&] { return files.Replace(Name::backup, Name::document); })) {
        result.document = Content::other;
        return result;
    }
    result.otherInBackup = true;
    result.leftOver.push_back(Name::backup);
    return result;
}

Ending EndOfReplacement(bool replaced, const Recovery& files, std::string_view fileError,
                        const Paths& paths)
{
    if (replaced) {
        if (files.otherInBackup)
            return {Told::filesNamed, msg::ChangedFileKept(paths.document, paths.backup)};
        return {files.document == Content::other ? Told::changed : Told::done, {}};
    }
    switch (files.document) {
    case Content::replacement:
        return {Told::filesNamed, msg::PreviousContentKept(fileError, paths.document, paths.backup)};
    case Content::none:
        return {Told::filesNamed, msg::DocumentNotPutBack(fileError, paths.document, paths.backup,
                                                          paths.temporary)};
    case Content::gone:
        return {Told::changed, {}};
    case Content::original:
    case Content::other:
        break;
    }
    return {Told::fileError, {}};
}

Ending EndOfInPlace(bool writtenBack, std::string_view fileError, std::string_view document,
                    std::string_view backup)
{
    if (writtenBack)
        return {Told::fileError, {}};
    return {Told::filesNamed, msg::DocumentMayBeIncomplete(fileError, document, backup)};
}

std::string NameLeftOver(std::string text, const std::vector<std::string>& leftOver)
{
    for (const std::string& file : leftOver)
        if (text.find(file) == std::string::npos)
            text = msg::FileLeftBehind(text, file);
    return text;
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
