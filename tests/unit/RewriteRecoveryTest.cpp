/*
 * Tests what happens around replacing a document on disk: whether to retry, recover or write in
 * place after a failed replacement, how files are put back, and what the user is told. Recover and
 * Settle work on FakeFiles, an in-memory set of three names whose operations can be made to fail a
 * set number of times; each case compares both the reported Recovery and the files that remain.
 * The other tests call functions that depend on their arguments alone, with tables of inputs and
 * expected results. Recover follows a failed replacement, Settle a successful one, and Ending
 * turns either result into a message.
 */
#include "RewriteRecovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using rewrite::AfterReplace;
using rewrite::Content;
using rewrite::Name;
using rewrite::Told;

namespace {

// Gives the failure records a readable name; whatever is neither document nor backup is reported
// as "temporary".
const char* NameText(Name name)
{
    switch (name) {
    case Name::document: return "document";
    case Name::backup: return "backup";
    default: return "temporary";
    }
}

// Three names and what each holds ("original", "new", "" for the empty
// placeholder, "saved" for another program's save), with moves,
// replacements and deletions that fail a given number of times first (-1:
// always).
class FakeFiles : public rewrite::Files {
public:
    // A name without an entry has no file. An entry with an empty string is a file that exists and
    // holds nothing, and the two must not be confused.
    std::map<Name, std::string> held;
    // Failures still to come, by source and target. A pair that was not set up gets 0 from
    // operator[] on its first use, so it succeeds.
    std::map<std::pair<Name, Name>, int> moveFailures;
    std::map<std::pair<Name, Name>, int> replaceFailures;
    std::map<Name, int> deleteFailures;
    int pauses = 0;
    // Names deleted while nothing stood at the document's path. Tests in which a file must stand
    // there before any deletion expect this to stay empty.
    std::vector<std::string> deletedWithoutDocument;

    // count() looks without inserting; held[name] on a missing name would create an entry and so
    // make the file exist.
    bool Exists(Name name) override { return held.count(name) != 0; }
    bool HoldsOriginal(Name name) override { return Exists(name) && held[name] == "original"; }
    // The fake has no file identity, so the content decides here as well: "original" is the file
    // read, and anything else is not.
    bool IsFileRead(Name name) override { return Exists(name) && held[name] == "original"; }
    // Fails when the target exists, unlike Replace, so a move cannot overwrite a file that another
    // program has put at the path.
    bool Move(Name from, Name to) override
    {
        // Fails comes first, so each attempt uses up one planned failure even if the names would
        // have stopped the move anyway.
        if (Fails(moveFailures[{from, to}]) || !Exists(from) || Exists(to))
            return false;
        held[to] = held[from];
        held.erase(from);
        return true;
    }
    // Overwrites the target if there is one; what it held is lost, as when another program's save
    // takes the place of the new content.
    bool Replace(Name from, Name to) override
    {
        if (Fails(replaceFailures[{from, to}]) || !Exists(from))
            return false;
        held[to] = held[from];
        held.erase(from);
        return true;
    }
    bool Delete(Name name) override
    {
        if (Fails(deleteFailures[name]) || !Exists(name))
            return false;
        // Checked before the entry is erased, so deleting the document itself is not recorded,
        // only deleting another file while the path is empty.
        if (!Exists(Name::document))
            deletedWithoutDocument.push_back(NameText(name));
        held.erase(name);
        return true;
    }
    // Only counts, so the tests do not wait and can check how often the code would have.
    void Pause() override { ++pauses; }

private:
    // Takes the counter by reference and uses it up: with 3, the first three calls fail and the
    // fourth succeeds. A negative counter is left as it is and fails without end.
    static bool Fails(int& failures)
    {
        if (failures == 0)
            return false;
        if (failures > 0)
            --failures;
        return true;
    }
};

// The files and planned failures a case starts with, then the result Recover must report and the
// files that must remain.
struct RecoveryCase {
    const char* name;
    std::map<Name, std::string> before;
    std::map<std::pair<Name, Name>, int> moveFailures;
    std::map<Name, int> deleteFailures;
    Content document;
    bool originalInBackup;
    std::vector<Name> leftOver;
    std::map<Name, std::string> after;
};

// Negative, so Fails never counts it down.
constexpr int kAlways = -1;

}  // namespace

// ReplaceFile's half-way states as Microsoft documents them: after
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 the original is under the backup name
// and the new content under the temporary name, nothing at the path.
TEST(Recover, PutsAFileAtThePathBeforeDeletingAnything)
{
    const std::map<Name, std::string> halfWay = {{Name::backup, "original"}, {Name::temporary, "new"}};
    // The state in which no file has moved: the backup name holds only the empty placeholder, so
    // there is no original to bring back from it.
    const std::map<Name, std::string> untouched = {
        {Name::document, "original"}, {Name::backup, ""}, {Name::temporary, "new"}};
    // originalInBackup tells where the original was when recovery began, so it stays true after
    // the file has been moved back. leftOver is compared in order: backup before temporary when
    // neither could be moved, temporary before backup when neither could be deleted. The row that
    // succeeds on the fourth try needs rewrite::kTries to be at least 4.
    const RecoveryCase cases[] = {
        {"original moved back", halfWay, {}, {}, Content::original, true, {},
         {{Name::document, "original"}}},
        {"original moved back on the fourth try", halfWay, {{{Name::backup, Name::document}, 3}}, {},
         Content::original, true, {}, {{Name::document, "original"}}},
        {"original cannot be moved back: the new file moves in, the original is kept",
         halfWay, {{{Name::backup, Name::document}, kAlways}}, {}, Content::replacement, true,
         {Name::backup}, {{Name::document, "new"}, {Name::backup, "original"}}},
        {"neither can be moved: both stay", halfWay,
         {{{Name::backup, Name::document}, kAlways}, {{Name::temporary, Name::document}, kAlways}},
         {}, Content::none, true, {Name::backup, Name::temporary}, halfWay},
        {"original moved back, the new file cannot be deleted", halfWay, {},
         {{Name::temporary, kAlways}}, Content::original, true, {Name::temporary},
         {{Name::document, "original"}, {Name::temporary, "new"}}},
        // ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        // both keep their names.
        {"nothing moved", untouched, {}, {}, Content::original, false, {},
         {{Name::document, "original"}}},
        {"nothing moved, a deletion held up twice", untouched, {}, {{Name::temporary, 2}},
         Content::original, false, {}, {{Name::document, "original"}}},
        {"nothing moved, neither made file can be deleted", untouched, {},
         {{Name::temporary, kAlways}, {Name::backup, kAlways}}, Content::original, false,
         {Name::temporary, Name::backup}, untouched},
        // Another program saved at the path meanwhile: its save stays, and
        // so does the original beside it.
        {"another save at the path",
         {{Name::document, "saved"}, {Name::backup, "original"}, {Name::temporary, "new"}}, {}, {},
         Content::other, true, {Name::backup}, {{Name::document, "saved"}, {Name::backup, "original"}}},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the planned failures are used up and the files change
        // as Recover runs.
        FakeFiles files;
        files.held = c.before;
        files.moveFailures = c.moveFailures;
        files.deleteFailures = c.deleteFailures;
        const rewrite::Recovery recovery = rewrite::Recover(files);
        EXPECT_EQ(recovery.document, c.document);
        EXPECT_EQ(recovery.originalInBackup, c.originalInBackup);
        EXPECT_EQ(recovery.leftOver, c.leftOver);
        // The report alone would not do: the files themselves must match it, with nothing missing
        // and nothing extra.
        EXPECT_EQ(files.held, c.after);
        // Holds for every case here, including the one in which no file reaches the path: there
        // nothing is deleted at all, since the two files are the only copies.
        EXPECT_EQ(files.deletedWithoutDocument, std::vector<std::string>{});
    }
}

// The document went away between the check and ReplaceFile, and the
// backup name holds only the empty placeholder: another program took the
// document away (to rename its own save in after).  The new file does not
// take the free name; what this run made goes.
TEST(Recover, PutsNothingWhereAnotherProgramTookTheDocumentAway)
{
    // Differs from the half-way state above only in what the backup name holds: empty instead of
    // the original. That alone decides between putting a file at the path and leaving the path
    // free.
    const std::map<Name, std::string> gone = {{Name::backup, ""}, {Name::temporary, "new"}};
    // In every row the path stays empty. A file that cannot be deleted is reported in leftOver,
    // and the result is Content::gone all the same.
    const RecoveryCase cases[] = {
        {"placeholder and new file deleted", gone, {}, {}, Content::gone, false, {}, {}},
        {"no placeholder", {{Name::temporary, "new"}}, {}, {}, Content::gone, false, {}, {}},
        {"the new file held up twice", gone, {}, {{Name::temporary, 2}}, Content::gone, false, {},
         {}},
        {"the new file cannot be deleted", gone, {}, {{Name::temporary, kAlways}}, Content::gone,
         false, {Name::temporary}, {{Name::temporary, "new"}}},
        {"the placeholder cannot be deleted", gone, {}, {{Name::backup, kAlways}}, Content::gone,
         false, {Name::backup}, {{Name::backup, ""}}},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.held = c.before;
        files.deleteFailures = c.deleteFailures;
        const rewrite::Recovery recovery = rewrite::Recover(files);
        EXPECT_EQ(recovery.document, c.document);
        EXPECT_EQ(recovery.originalInBackup, c.originalInBackup);
        EXPECT_FALSE(recovery.otherInBackup);
        EXPECT_EQ(recovery.leftOver, c.leftOver);
        // The files deleted without a document are not checked here, as deleting while the path is
        // empty is just what these cases ask for.
        EXPECT_EQ(files.held, c.after);
    }
}

// After a ReplaceFile that succeeded the new content is at the path, and
// under the backup name whatever stood there when it ran: the file read,
// or another program's save renamed onto the path after the check.
TEST(Settle, DeletesTheFileReadAndPutsAnotherProgramsFileBack)
{
    // The two starting states differ only under the backup name. "original" there may be deleted,
    // while "saved" is another program's work and has to go back to the path.
    const std::map<Name, std::string> replaced = {{Name::document, "new"}, {Name::backup, "original"}};
    const std::map<Name, std::string> saveAside = {{Name::document, "new"}, {Name::backup, "saved"}};
    // originalInBackup stays true once the original has been deleted, as it tells what the
    // replacement had put there. When a save goes back it replaces "new", so one file remains.
    // otherInBackup is true only where the save could not go back and is still under the backup
    // name, which is then also in leftOver.
    const struct {
        const char* name;
        std::map<Name, std::string> before;
        std::map<std::pair<Name, Name>, int> replaceFailures;
        std::map<Name, int> deleteFailures;
        Content document;
        bool originalInBackup, otherInBackup;
        std::vector<Name> leftOver;
        std::map<Name, std::string> after;
    } cases[] = {
        {"the file read is deleted", replaced, {}, {}, Content::replacement, true, false, {},
         {{Name::document, "new"}}},
        {"the file read, held up twice", replaced, {}, {{Name::backup, 2}}, Content::replacement,
         true, false, {}, {{Name::document, "new"}}},
        {"the file read cannot be deleted", replaced, {}, {{Name::backup, kAlways}},
         Content::replacement, true, false, {Name::backup}, replaced},
        {"another program's save goes back", saveAside, {}, {}, Content::other, false, false, {},
         {{Name::document, "saved"}}},
        {"another program's save goes back on the third try", saveAside,
         {{{Name::backup, Name::document}, 2}}, {}, Content::other, false, false, {},
         {{Name::document, "saved"}}},
        {"another program's save cannot go back: it is kept", saveAside,
         {{{Name::backup, Name::document}, kAlways}}, {}, Content::replacement, false, true,
         {Name::backup}, saveAside},
        {"nothing under the backup name", {{Name::document, "new"}}, {}, {}, Content::replacement,
         false, false, {}, {{Name::document, "new"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.held = c.before;
        // Only replacements are made to fail here, not moves: the new content already stands at
        // the path, so putting a save back has to overwrite it.
        files.replaceFailures = c.replaceFailures;
        files.deleteFailures = c.deleteFailures;
        const rewrite::Recovery settled = rewrite::Settle(files);
        EXPECT_EQ(settled.document, c.document);
        EXPECT_EQ(settled.originalInBackup, c.originalInBackup);
        EXPECT_EQ(settled.otherInBackup, c.otherInBackup);
        EXPECT_EQ(settled.leftOver, c.leftOver);
        EXPECT_EQ(files.held, c.after);
        // The document stands throughout, since Replace swaps the content in one step; deleting it
        // first to make room would be recorded here.
        EXPECT_EQ(files.deletedWithoutDocument, std::vector<std::string>{});
    }
}

TEST(IdentityOf, IsTheSamePlaceOnTheVolumeOrElseTheBytesTell)
{
    using rewrite::Identity;
    // The four numbers are volume, index, size and write time, as the cases that vary them one by
    // one show. An index of 0 means that the volume gives none.
    const rewrite::FileFacts read{0x1234, 77, 4096, 133000000000000000};
    const rewrite::FileFacts noIndex{0x1234, 0, 4096, 133000000000000000};
    // With indexes that are kept and not 0, volume and index alone decide: 77 stays the same file
    // even when size and time have changed, and 78 is another even when both agree. In the other
    // rows the answer is to compare the bytes; equal size and time do not prove the same file
    // there, nor do different ones prove another.
    const struct {
        const char* name;
        rewrite::FileFacts read, now;
        bool indexesKept;
        Identity identity;
    } cases[] = {
        {"the same file", read, read, true, Identity::fileRead},
        {"the same file, written since", read, {0x1234, 77, 5000, 133000000000000001}, true,
         Identity::fileRead},
        {"another file", read, {0x1234, 78, 5000, 133000000000000001}, true, Identity::another},
        {"another file of the same size", read, {0x1234, 78, 4096, 133000000000000001}, true,
         Identity::another},
        // A host's save of reordered buttons within the same write-time tick.
        {"another index, same size and time: not the file read", read,
         {0x1234, 78, 4096, 133000000000000000}, true, Identity::another},
        {"the same index on another volume", read, {0x9999, 77, 4096, 133000000000000000}, true,
         Identity::another},
        // FAT numbers a file by its directory entry, which a rename moves:
        // neither a new index nor the same one tells anything there.
        {"renamed on FAT: a new index, the same stamp", read, {0x1234, 91, 4096, 133000000000000000},
         false, Identity::compareBytes},
        {"renamed on FAT: the same index", read, read, false, Identity::compareBytes},
        // A volume that gives no index.
        {"no index, the same stamp", noIndex, noIndex, true, Identity::compareBytes},
        {"no index, another stamp", noIndex, {0x1234, 0, 5000, 133000000000000001}, true,
         Identity::compareBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite::IdentityOf(c.read, c.now, c.indexesKept), c.identity);
    }
}

TEST(KeepsIndex, OnlyTheSameNonZeroIndexOnTheSameVolume)
{
    const rewrite::FileFacts before{0x1234, 77, 4096, 133000000000000000};
    // Size and time may change without effect, since a file written to keeps its index. Two
    // indexes of 0 are equal but identify nothing, so they do not count as kept.
    const struct {
        const char* name;
        rewrite::FileFacts before, after;
        bool kept;
    } cases[] = {
        {"the same index, written since", before, {0x1234, 77, 5000, 133000000000000001}, true},
        {"a new index (FAT)", before, {0x1234, 91, 4096, 133000000000000000}, false},
        {"another volume", before, {0x9999, 77, 4096, 133000000000000000}, false},
        {"no index", {0x1234, 0, 4096, 0}, {0x1234, 0, 4096, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite::KeepsIndex(c.before, c.after), c.kept);
    }
}

TEST(Recover, TriesEachMoveAndDeletionABoundedNumberOfTimes)
{
    FakeFiles files;
    // Starts half-way with both moves blocked, so Recover goes through all its tries for one file
    // and then for the other.
    files.held = {{Name::backup, "original"}, {Name::temporary, "new"}};
    files.moveFailures = {{{Name::backup, Name::document}, kAlways},
                          {{Name::temporary, Name::document}, kAlways}};
    rewrite::Recover(files);
    // A pause comes between tries but not after the last, so each move takes kTries - 1 of them;
    // with four tries each that would be six. Deletions add none, because both files stay when
    // neither can be moved.
    EXPECT_EQ(files.pauses, 2 * (rewrite::kTries - 1));
}

TEST(DecideAfterReplace, RetriesASharingViolationAndRewritesInPlaceWhenDeletingIsDenied)
{
    constexpr unsigned long kAccessDenied = 5, kSharingViolation = 32, kMoveReplacement = 1176,
                            kMoveReplacement2 = 1177,
                            kRemoveReplaced = 1175, kInvalidFunction = 1, kNotSupported = 50,
                            kInvalidParameter = 87, kFileNotFound = 2;
    // A retry or a rewrite in place is chosen only while both the document and the new file stand;
    // if either is gone, files may have moved and the answer is to recover. Errors 32 and 1176 are
    // retried, 5, 1, 50 and 87 lead to writing in place, and 1175 goes to recovery even with both
    // files there. tries counts the attempts already made: at kTries - 1 one more is allowed, at
    // kTries none.
    const struct {
        unsigned long error;
        bool documentStands, temporaryStands;
        int tries;
        AfterReplace next;
    } cases[] = {
        {kSharingViolation, true, true, 1, AfterReplace::retry},
        {kSharingViolation, true, true, rewrite::kTries - 1, AfterReplace::retry},
        {kSharingViolation, true, true, rewrite::kTries, AfterReplace::recover},
        {kSharingViolation, false, true, 1, AfterReplace::recover},
        {kSharingViolation, true, false, 1, AfterReplace::recover},
        {kAccessDenied, true, true, 1, AfterReplace::inPlace},
        {kAccessDenied, false, true, 1, AfterReplace::recover},
        // The new file held by another program between ReplaceFile's steps.
        {kMoveReplacement, true, true, 1, AfterReplace::retry},
        {kMoveReplacement, true, true, rewrite::kTries, AfterReplace::recover},
        {kMoveReplacement, false, true, 1, AfterReplace::recover},
        {kMoveReplacement2, false, true, 1, AfterReplace::recover},
        {kRemoveReplaced, true, true, 1, AfterReplace::recover},
        // A file system (a network server) that does not do ReplaceFile.
        {kInvalidFunction, true, true, 1, AfterReplace::inPlace},
        {kNotSupported, true, true, 1, AfterReplace::inPlace},
        {kInvalidParameter, true, true, 1, AfterReplace::inPlace},
        {kNotSupported, false, true, 1, AfterReplace::recover},
        {kInvalidParameter, true, false, 1, AfterReplace::recover},
        {kFileNotFound, false, true, 1, AfterReplace::recover},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the inputs themselves identify a failing case.
        SCOPED_TRACE(testing::Message() << c.error << " " << c.documentStands << c.temporaryStands
                                        << " try " << c.tries);
        EXPECT_EQ(rewrite::DecideAfterReplace(c.error, c.documentStands, c.temporaryStands, c.tries),
                  c.next);
    }
}

TEST(BackupName, IsTheDocumentsNameAndTheLocalTime)
{
    // The first number adds no suffix. The time is written without colons, which Windows does not
    // allow in file names.
    EXPECT_EQ(rewrite::BackupName(L"CAToolbar.xml", {2026, 12, 15, 11, 30, 0}, 1),
              L"CAToolbar.xml.2026-12-15T113000.bak");
    // Each part of the time has its own value below 10, so swapped fields or missing zeros show,
    // and the number 2 appears as "-2" before the extension.
    EXPECT_EQ(rewrite::BackupName(L"CAToolbar.xml", {2027, 1, 2, 3, 4, 5}, 2),
              L"CAToolbar.xml.2027-01-02T030405-2.bak");
    // The document's name is kept as it is, with its space and its letter outside ASCII.
    EXPECT_EQ(rewrite::BackupName(L"Werkzeugleiste \u00e4.xml", {2026, 6, 30, 23, 59, 59}, 12),
              L"Werkzeugleiste \u00e4.xml.2026-06-30T235959-12.bak");
}

// What the user reads once the files are in order: which content stands at
// the document's path, and where the other one is.
TEST(Ending, NamesTheFilesThatHoldEachContent)
{
    // Ends with a full stop, because the messages below continue after it with two spaces and a
    // new sentence.
    const std::string error = "Disk full while accessing C:\\Tessaly\\SW\\CAToolbar.xml.";
    // In the order document, backup, temporary, as the expected messages show.
    const rewrite::Paths paths{"C:\\Tessaly\\SW\\CAToolbar.xml",
                               "C:\\Tessaly\\SW\\CAToolbar.xml.2026-12-15T113000.bak",
                               "C:\\Tessaly\\SW\\khb3F.tmp"};
    // The copy made for writing in place lies in another folder than the backup above, so a
    // message that named the wrong one would fail.
    const std::string copy = "C:\\Users\\ann\\Temp\\CAToolbar.xml.2026-12-15T113000.bak";
    // Leaves leftOver unset: the message from this step names files by the content they hold, and
    // files left behind are added by NameLeftOver, tested below.
    const auto recovered = [](Content document, bool originalInBackup, bool otherInBackup = false) {
        rewrite::Recovery recovery;
        recovery.document = document;
        recovery.originalInBackup = originalInBackup;
        recovery.otherInBackup = otherInBackup;
        return recovery;
    };
    // Returns a call to be made later. The inner lambda copies what it uses, as the Recovery
    // passed in is a temporary that is gone by the time the loop runs the call.
    const auto failed = [&](const rewrite::Recovery& recovery) {
        return [=] { return rewrite::EndOfReplacement(false, recovery, error, paths); };
    };
    // A replacement that succeeded has no error text to pass on.
    const auto replaced = [&](const rewrite::Recovery& recovery) {
        return [=] { return rewrite::EndOfReplacement(true, recovery, "", paths); };
    };
    // Among these cases only Told::filesNamed comes with a message, when the user has to know
    // which file holds which content. A failure that leaves the original or another program's save
    // at the path is an ordinary file error, even though the original had been under the backup
    // name.
    const struct {
        const char* name;
        std::function<rewrite::Ending()> end;
        Told told;
        std::string message;
    } cases[] = {
        {"replaced", replaced(recovered(Content::replacement, true)), Told::done, ""},
        {"replaced, another program's save put back", replaced(recovered(Content::other, false)),
         Told::changed, ""},
        {"replaced, another program's save kept",
         replaced(recovered(Content::replacement, false, true)), Told::filesNamed,
         "The file C:\\Tessaly\\SW\\CAToolbar.xml was changed while this program was running.  "
         "The other program's file could not be put back: it was kept in "
         "C:\\Tessaly\\SW\\CAToolbar.xml.2026-12-15T113000.bak, and "
         "C:\\Tessaly\\SW\\CAToolbar.xml holds the new content."},
        {"failed, the original at the path", failed(recovered(Content::original, true)),
         Told::fileError, ""},
        {"failed, another program's save at the path", failed(recovered(Content::other, true)),
         Told::fileError, ""},
        {"failed, the new content moved in", failed(recovered(Content::replacement, true)),
         Told::filesNamed,
         "Disk full while accessing C:\\Tessaly\\SW\\CAToolbar.xml.  The file "
         "C:\\Tessaly\\SW\\CAToolbar.xml holds the new content; its previous content was kept in "
         "C:\\Tessaly\\SW\\CAToolbar.xml.2026-12-15T113000.bak."},
        {"failed, nothing could be put at the path", failed(recovered(Content::none, true)),
         Told::filesNamed,
         "Disk full while accessing C:\\Tessaly\\SW\\CAToolbar.xml.  The file "
         "C:\\Tessaly\\SW\\CAToolbar.xml could not be put back: its previous content is in "
         "C:\\Tessaly\\SW\\CAToolbar.xml.2026-12-15T113000.bak, its new content in "
         "C:\\Tessaly\\SW\\khb3F.tmp."},
        {"failed, the document taken away", failed(recovered(Content::gone, false)), Told::changed,
         ""},
        {"in place, the old content written back",
         [&] { return rewrite::EndOfInPlace(true, error, paths.document, copy); }, Told::fileError,
         ""},
        {"in place, the old content not written back",
         [&] { return rewrite::EndOfInPlace(false, error, paths.document, copy); },
         Told::filesNamed,
         "Disk full while accessing C:\\Tessaly\\SW\\CAToolbar.xml.  The file "
         "C:\\Tessaly\\SW\\CAToolbar.xml may be incomplete: its previous content was kept in "
         "C:\\Users\\ann\\Temp\\CAToolbar.xml.2026-12-15T113000.bak."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call stored in the row runs here, within the trace, so that a failure is shown with
        // the name of its case.
        const rewrite::Ending ending = c.end();
        EXPECT_EQ(ending.told, c.told);
        EXPECT_EQ(ending.message, c.message);
    }
}

// Every file a rewrite left behind is named in the action's message, after
// what it says, unless the message names it already.
TEST(NameLeftOver, NamesEachFileNotNamedYet)
{
    const std::string added = "The button has been added.\nClose and reopen it.";
    const std::string bak = "C:\\T\\CAToolbar.xml.2026-12-15T113000.bak";
    const std::string tmp = "C:\\T\\khb3F.tmp";
    // Sentences are added in the order of leftOver, each after two spaces. In the last row the
    // backup is already in the text and is passed over, but the temporary file after it is still
    // named: one match does not end the search.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> leftOver;
        std::string named;
    } cases[] = {
        {"nothing left", added, {}, added},
        {"a backup left",
         added,
         {bak},
         added + "  The file C:\\T\\CAToolbar.xml.2026-12-15T113000.bak was left behind and may "
                 "be deleted."},
        {"two files left, in order",
         added,
         {tmp, bak},
         added + "  The file C:\\T\\khb3F.tmp was left behind and may be deleted.  The file "
                 "C:\\T\\CAToolbar.xml.2026-12-15T113000.bak was left behind and may be deleted."},
        {"a file the text names already", "Its content was kept in " + bak + ".", {bak, tmp},
         "Its content was kept in " + bak +
             ".  The file C:\\T\\khb3F.tmp was left behind and may be deleted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite::NameLeftOver(c.text, c.leftOver), c.named);
    }
}
