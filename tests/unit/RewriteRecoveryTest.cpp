#include "RewriteRecovery.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using rewrite::AfterReplace;
using rewrite::Content;
using rewrite::Name;

namespace {

const char* NameText(Name name)
{
    switch (name) {
    case Name::document: return "document";
    case Name::backup: return "backup";
    default: return "temporary";
    }
}

// Three names and what each holds ("original", "new", "" for the empty
// placeholder, "saved" for another program's save), with moves and
// deletions that fail a given number of times first (-1: always).
class FakeFiles : public rewrite::Files {
public:
    std::map<Name, std::string> held;
    std::map<std::pair<Name, Name>, int> moveFailures;
    std::map<Name, int> deleteFailures;
    int pauses = 0;
    std::vector<std::string> deletedWithoutDocument;

    bool Exists(Name name) override { return held.count(name) != 0; }
    bool HoldsOriginal(Name name) override { return Exists(name) && held[name] == "original"; }
    bool Move(Name from, Name to) override
    {
        if (Fails(moveFailures[{from, to}]) || !Exists(from) || Exists(to))
            return false;
        held[to] = held[from];
        held.erase(from);
        return true;
    }
    bool Delete(Name name) override
    {
        if (Fails(deleteFailures[name]) || !Exists(name))
            return false;
        if (!Exists(Name::document))
            deletedWithoutDocument.push_back(NameText(name));
        held.erase(name);
        return true;
    }
    void Pause() override { ++pauses; }

private:
    static bool Fails(int& failures)
    {
        if (failures == 0)
            return false;
        if (failures > 0)
            --failures;
        return true;
    }
};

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

constexpr int kAlways = -1;

}  // namespace

// ReplaceFile's half-way states as Microsoft documents them: after
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 the original is under the backup name
// and the new content under the temporary name, nothing at the path.
TEST(Recover, PutsAFileAtThePathBeforeDeletingAnything)
{
    const std::map<Name, std::string> halfWay = {{Name::backup, "original"}, {Name::temporary, "new"}};
    const std::map<Name, std::string> untouched = {
        {Name::document, "original"}, {Name::backup, ""}, {Name::temporary, "new"}};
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
        // The document went away since the check: the new file takes the
        // free name.
        {"document gone", {{Name::backup, ""}, {Name::temporary, "new"}}, {}, {},
         Content::replacement, false, {}, {{Name::document, "new"}}},
        // Another program saved at the path meanwhile: its save stays, and
        // so does the original beside it.
        {"another save at the path",
         {{Name::document, "saved"}, {Name::backup, "original"}, {Name::temporary, "new"}}, {}, {},
         Content::other, true, {Name::backup}, {{Name::document, "saved"}, {Name::backup, "original"}}},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.held = c.before;
        files.moveFailures = c.moveFailures;
        files.deleteFailures = c.deleteFailures;
        const rewrite::Recovery recovery = rewrite::Recover(files);
        EXPECT_EQ(recovery.document, c.document);
        EXPECT_EQ(recovery.originalInBackup, c.originalInBackup);
        EXPECT_EQ(recovery.leftOver, c.leftOver);
        EXPECT_EQ(files.held, c.after);
        EXPECT_EQ(files.deletedWithoutDocument, std::vector<std::string>{});
    }
}

TEST(Recover, TriesEachMoveAndDeletionABoundedNumberOfTimes)
{
    FakeFiles files;
    files.held = {{Name::backup, "original"}, {Name::temporary, "new"}};
    files.moveFailures = {{{Name::backup, Name::document}, kAlways},
                          {{Name::temporary, Name::document}, kAlways}};
    rewrite::Recover(files);
    EXPECT_EQ(files.pauses, 2 * (rewrite::kTries - 1));
}

TEST(DecideAfterReplace, RetriesASharingViolationAndRewritesInPlaceWhenDeletingIsDenied)
{
    constexpr unsigned long kAccessDenied = 5, kSharingViolation = 32, kMoveReplacement2 = 1177,
                            kRemoveReplaced = 1175;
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
        {kMoveReplacement2, false, true, 1, AfterReplace::recover},
        {kRemoveReplaced, true, true, 1, AfterReplace::recover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << c.documentStands << c.temporaryStands
                                        << " try " << c.tries);
        EXPECT_EQ(rewrite::DecideAfterReplace(c.error, c.documentStands, c.temporaryStands, c.tries),
                  c.next);
    }
}

TEST(BackupName, IsTheDocumentsNameAndTheLocalTime)
{
    EXPECT_EQ(rewrite::BackupName(L"CAToolbar.xml", {2026, 12, 15, 11, 30, 0}, 1),
              L"CAToolbar.xml.2026-12-15T113000.bak");
    EXPECT_EQ(rewrite::BackupName(L"CAToolbar.xml", {2027, 1, 2, 3, 4, 5}, 2),
              L"CAToolbar.xml.2027-01-02T030405-2.bak");
    EXPECT_EQ(rewrite::BackupName(L"Werkzeugleiste \u00e4.xml", {2026, 6, 30, 23, 59, 59}, 12),
              L"Werkzeugleiste \u00e4.xml.2026-06-30T235959-12.bak");
}
