/*
 * Tables of cases pin down the decisions behind a run for all host users: which names become
 * users, which users share one document, whether a turn may still act on its document or create
 * it, and which exit code the outcomes add up to. HostUsers puts WSTN first and the listed names
 * after it in order. MakePlan takes that list together with one document for each user, matched by
 * index, and gives one turn for each. The inputs are literals, and the tests set up no files.
 */
#include "AllUsersPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExitCodes.h"

namespace {

using namespace allusers;
using cmdline::Command;

// An ordinary user folder. As the cases below use them, the three flags say that the entry is a
// folder, that it is a reparse point, and that the ANSI code page can spell its name.
ListedName Folder(std::wstring name) { return {std::move(name), true, false, true}; }

// A name that is turned down stays in the list with its reason, so that the user can be reported;
// it does not vanish. Only a plain file also sets noUser, which keeps it apart from a refusal.
TEST(AllUsersHostUsers, WhichNamesUnderUsersAreHostUsers)
{
    struct Case {
        ListedName listed;
        const char* refusal;  // the user line's outcome; null: a host user
        bool noUser;
    };
    // "filelink" is both a file and a reparse point, and the reparse point decides. Windows drops
    // dots and blanks at the end of a name, so "zoe." would open the folder of "zoe"; "a..b" shows
    // that two dots inside a name are refused as well.
    const Case cases[] = {
        {Folder(L"anna"), nullptr, false},
        {{L"notes.txt", false, false, true}, "left alone: a file, no host user", true},
        {{L"link", true, true, true}, "refused: a reparse point, which leads to another folder", false},
        {{L"filelink", false, true, true}, "refused: a reparse point, which leads to another folder", false},
        {Folder(L"zoe.."), "refused: a name that Windows would read as another folder's", false},
        {Folder(L"zoe."), "refused: a name that Windows would read as another folder's", false},
        {Folder(L"zoe "), "refused: a name that Windows would read as another folder's", false},
        {Folder(L"a..b"), "refused: a name that Windows would read as another folder's", false},
        {{L"\u03A9mega", true, false, false}, "refused: a name the ANSI code page cannot spell", false},
    };
    for (const Case& c : cases) {
        // "." and ".." are added to each listing and must leave no user behind, which is why two
        // users are expected, WSTN and the case's own.
        const std::vector<HostUser> users = HostUsers({c.listed, Folder(L"."), Folder(L"..")});
        ASSERT_EQ(users.size(), 2u);
        EXPECT_EQ(users[0].folder, L"WSTN");
        EXPECT_EQ(users[0].name, L"");
        EXPECT_EQ(users[0].refusal, nullptr);
        EXPECT_EQ(users[1].folder, L"USERS\\" + c.listed.name);
        // A std::string cannot be made from a null pointer, so a missing refusal is compared as
        // "(none)" on both sides.
        EXPECT_EQ(users[1].refusal ? std::string(users[1].refusal) : "(none)",
                  c.refusal ? c.refusal : "(none)")
            << std::string(c.listed.name.begin(), c.listed.name.end());
        EXPECT_EQ(users[1].noUser, c.noUser);
        // The folder is filled in even for a refused entry, but the name is left empty, as it is
        // for WSTN.
        EXPECT_EQ(users[1].name, c.refusal ? L"" : c.listed.name);
    }
}

// The listing comes in no order on purpose. The order matters to callers because MakePlan pairs
// users and documents by index.
TEST(AllUsersHostUsers, WstnFirstThenTheNamesInOrder)
{
    const std::vector<HostUser> users =
        HostUsers({Folder(L"dmitri"), Folder(L"anna"), Folder(L"carla"), Folder(L"bert")});
    std::vector<std::wstring> folders;
    for (const HostUser& user : users)
        folders.push_back(user.folder);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"WSTN", L"USERS\\anna", L"USERS\\bert",
                                                  L"USERS\\carla", L"USERS\\dmitri"}));
}

// Puts the arguments into UserDocument's own order, with the refusal first, so that the rows below
// can leave it out when there is none.
UserDocument Document(std::wstring path, std::optional<FileIdentity> identity,
                      const char* refusal = nullptr)
{
    return {refusal, std::move(path), identity};
}

TEST(AllUsersPlan, UsersShareADocumentByItsIdentityWhateverTheSpelling)
{
    // The first number stands for the volume and the second for the file on it. Both must agree:
    // `other` differs from `shared` in the file alone, `otherVolume` in the volume alone.
    const FileIdentity shared{0x1234, 77};
    const FileIdentity other{0x1234, 78};
    const FileIdentity otherVolume{0x9999, 77};
    struct Row {
        const char* what;
        std::vector<UserDocument> documents;  // WSTN, anna, bert, carla
        std::vector<std::size_t> groups;
        std::vector<std::vector<std::size_t>> sharers;
    };
    // Groups are numbered in the order of their first turn, and only that turn lists its sharers.
    // In the second row anna and bert have files of their own, groups 1 and 2, while carla's is
    // WSTN's again: group 0, so turn 0 has the sharer 3. In the third row bert's path equals
    // WSTN's, but only bert's document has an identity, so the two are not joined. In the last row
    // anna's refusal keeps her out of WSTN's group despite the same identity.
    const Row rows[] = {
        {"one file spelt four ways",
         {Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared),
          Document(L"C:\\Tessaly\\SW\\CATOOL~1.XML", shared),
          Document(L"T:\\SW\\CAToolbar.xml", shared),
          Document(L"\\\\ws042\\tessaly\\SW\\CAToolbar.xml", shared)},
         {0, 0, 0, 0},
         {{1, 2, 3}, {}, {}, {}}},
        {"the same spelling of another file is another document",
         {Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared),
          Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", other),
          Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", otherVolume),
          Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared)},
         {0, 1, 2, 0},
         {{3}, {}, {}, {}}},
        {"documents not there yet: the path, ASCII case and separators aside",
         {Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", std::nullopt),
          Document(L"c:/tessaly/sw/catoolbar.XML", std::nullopt),
          Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared),
          Document(L"C:\\Tessaly\\SW\\Other.xml", std::nullopt)},
         {0, 0, 1, 2},
         {{1}, {}, {}, {}}},
        {"a refused user and one without a usable path share nothing",
         {Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared),
          Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", shared, "refused: why"),
          Document(L"", std::nullopt),
          Document(L"", std::nullopt)},
         {0, 1, 2, 3},
         {{}, {}, {}, {}}},
    };
    for (const Row& row : rows) {
        // The names are given in sorted order already, so each document's index is that of the
        // user it is meant for, after WSTN at 0.
        const std::vector<Turn> turns = MakePlan(
            HostUsers({Folder(L"anna"), Folder(L"bert"), Folder(L"carla")}), row.documents);
        ASSERT_EQ(turns.size(), 4u) << row.what;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_EQ(turns[i].group, row.groups[i]) << row.what << ", turn " << i;
            EXPECT_EQ(turns[i].sharers, row.sharers[i]) << row.what << ", turn " << i;
            // A turn is the first of its group when its group number occurs nowhere earlier. With
            // groups 0, 1, 2, 0, turn 3 finds its number at 0, so it is not the first.
            const bool first = std::find(row.groups.begin(), row.groups.end(), row.groups[i]) -
                                   row.groups.begin() ==
                               static_cast<std::ptrdiff_t>(i);
            EXPECT_EQ(turns[i].first, first) << row.what << ", turn " << i;
        }
    }
}

// The third user is refused twice, for the folder and for the document. The folder's reason must
// survive, since it was found first and explains why the user is not served at all.
TEST(AllUsersPlan, ADocumentRefusalRefusesItsUserAndAFolderRefusalStays)
{
    const std::vector<Turn> turns =
        MakePlan(HostUsers({Folder(L"anna"), {L"link", true, true, true}}),
                 {Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", std::nullopt),
                  Document(L"C:\\Windows\\system32\\kh.dll", std::nullopt, "refused: outside"),
                  Document(L"C:\\Tessaly\\SW\\CAToolbar.xml", std::nullopt, "refused: outside")});
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].user.refusal, nullptr);
    EXPECT_STREQ(turns[1].user.refusal, "refused: outside");
    EXPECT_STREQ(turns[2].user.refusal, "refused: a reparse point, which leads to another folder");
}

TEST(AllUsersEnding, ExitCodeFromTheUsersOutcomes)
{
    using O = Outcome;
    struct Row {
        Command command;
        std::vector<Outcome> outcomes;
        bool launcherDeleted;
        int code;
        const char* meaning;
        bool launcherMayGo;
    };
    // One failure outweighs every other outcome, whatever the command. For status, a single user
    // who lacks the bar turns "installed" into code 10. For remove, users with nothing to do still
    // end as "removed" when the launcher was deleted.
    const Row rows[] = {
        {Command::install, {O::done, O::done}, false, 0, "installed", true},
        {Command::install, {O::done, O::nothing}, false, 0, "installed", true},
        {Command::install, {O::done, O::failed, O::done}, false, 1603, "failed", false},
        {Command::remove, {O::done, O::nothing}, false, 0, "removed", true},
        {Command::remove, {O::nothing, O::nothing}, false, 0, "nothing to remove", true},
        {Command::remove, {O::nothing, O::nothing}, true, 0, "removed", true},
        {Command::remove, {O::done, O::failed}, false, 1603, "failed", false},
        {Command::status, {O::done, O::done, O::nothing}, false, 0, "installed", true},
        {Command::status, {O::done, O::lacking}, false, 10, "not installed", true},
        {Command::status, {O::lacking, O::failed}, false, 1603, "failed", false},
    };
    for (const Row& row : rows) {
        const Ending ending = RunEnding(row.command, row.outcomes, row.launcherDeleted);
        EXPECT_EQ(ending.code, row.code) << cmdline::CommandName(row.command);
        EXPECT_STREQ(ending.meaning, row.meaning) << cmdline::CommandName(row.command);
        // Takes the outcomes alone, neither the command nor launcherDeleted. In these rows only a
        // failure holds the launcher back; a lacking user does not.
        EXPECT_EQ(LauncherMayGo(row.outcomes), row.launcherMayGo);
    }
}

TEST(AllUsersLiesInside, OnlyPathsBelowTheFolderInEitherSeparator)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    };
    // The comparison is on the text of the paths, so a path that could be read in another way is
    // not inside: one with "." or ".." parts, a "\\?\" or "\\.\" prefix, or a ':' after the file
    // name. "SWX" shows that a shared beginning is not enough, the folder itself does not count as
    // inside, and an empty folder holds nothing.
    const Case cases[] = {
        {L"C:\\Tessaly\\SW\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", true},
        {L"c:/tessaly/sw/Bars/CAToolbar.xml", L"C:\\Tessaly\\SW\\", true},
        {L"C:\\Tessaly\\SW\\CAToolbar.xml", L"C:/Tessaly/SW", true},
        {L"C:\\Tessaly\\SWX\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\Tessaly\\SW", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\Tessaly\\SW\\", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\windows\\system32\\kh-demo.dll", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\Tessaly\\SW\\..\\..\\windows\\kh.dll", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\Tessaly\\SW\\.\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        {L"\\\\host\\share\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        {L"\\\\host\\share\\SW\\CAToolbar.xml", L"\\\\HOST\\share\\SW\\", true},
        {L"\\\\?\\C:\\Tessaly\\SW\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        {L"\\\\.\\C:\\Tessaly\\SW\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        {L"C:\\Tessaly\\SW\\CAToolbar.xml:more", L"C:\\Tessaly\\SW\\", false},
        {L"T:\\SW\\CAToolbar.xml", L"C:\\Tessaly\\SW\\", false},
        // Case outside ASCII is the file system's to fold: another folder.
        {L"C:\\\u00E9t\u00E9\\x.xml", L"C:\\\u00C9T\u00C9\\", false},
        {L"C:\\\u00C9T\u00C9\\x.xml", L"C:\\\u00C9T\u00C9\\", true},
        {L"C:\\Tessaly\\SW\\x.xml", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiesInside(c.path, c.folder), c.inside)
            << std::string(c.path, c.path + std::wcslen(c.path));
}

// The turn acts on the document the plan found, or not at all.
TEST(AllUsersSameDocument, TheSameFileOrTheSamePath)
{
    const FileIdentity one{7, 42};
    const FileIdentity other{7, 43};
    struct Case {
        UserDocument planned;
        UserDocument now;
        bool same;
    };
    // Either the same identity or the same path will do; only when both fail is it another
    // document. Two empty paths are the same here, as the user had no usable path before and has
    // none now, whereas MakePlan never groups two users by an empty path.
    const Case cases[] = {
        {{nullptr, L"C:\\A\\x.xml", one}, {nullptr, L"c:/a/X.XML", one}, true},
        // Replaced under its name (a rewrite replaces the file).
        {{nullptr, L"C:\\A\\x.xml", one}, {nullptr, L"C:\\A\\x.xml", other}, true},
        // The same file under another spelling; another file elsewhere.
        {{nullptr, L"C:\\A\\x.xml", one}, {nullptr, L"C:\\PROGRA~1\\x.xml", one}, true},
        {{nullptr, L"C:\\A\\x.xml", one}, {nullptr, L"C:\\B\\x.xml", other}, false},
        // Created by an earlier user's turn, or deleted since: the path.
        {{nullptr, L"C:\\A\\x.xml", one}, {nullptr, L"C:\\A\\x.xml", std::nullopt}, true},
        {{nullptr, L"C:\\A\\x.xml", std::nullopt}, {nullptr, L"c:/A/x.xml", one}, true},
        {{nullptr, L"C:\\A\\x.xml", std::nullopt}, {nullptr, L"C:\\B\\x.xml", one}, false},
        {{nullptr, L"C:\\A\\x.xml", std::nullopt}, {nullptr, L"c:\\a\\X.xml", std::nullopt}, true},
        {{nullptr, L"C:\\A\\x.xml", std::nullopt}, {nullptr, L"C:\\B\\x.xml", std::nullopt}, false},
        {{nullptr, L"", std::nullopt}, {nullptr, L"", std::nullopt}, true},
        {{nullptr, L"", std::nullopt}, {nullptr, L"C:\\B\\x.xml", std::nullopt}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameDocument(c.planned, c.now), c.same)
            << std::string(c.planned.fullPath.begin(), c.planned.fullPath.end()) << " / "
            << std::string(c.now.fullPath.begin(), c.now.fullPath.end());
}

// A missing document is created only inside the user's own folder or as
// the default document; a name anywhere else (beside the host's programs,
// in another user's folder, at DATADIR's root) is refused.
TEST(AllUsersMayCreateDocument, OnlyInTheUsersOwnFolderOrAsTheDefaultDocument)
{
    const std::wstring anna = L"C:\\Tessaly\\Data\\USERS\\anna";
    const std::wstring wstn = L"C:\\Tessaly\\Data\\WSTN";
    const std::wstring defaultDocument = L"C:\\Tessaly\\SW\\CAToolbar.xml";
    struct Case {
        std::wstring path;
        std::wstring userFolder;
        bool mayCreate;
    };
    // "annabel" begins like "anna" but is another user's folder, and WSTN's folder is closed to
    // anna too. The user's folder itself is no document. A ':' after the file name is refused even
    // where the plain path would be allowed, for the default document as well.
    const Case cases[] = {
        {anna + L"\\AnnaBar.xml", anna, true},
        {L"c:/tessaly/data/users/ANNA/Bars/AnnaBar.xml", anna, true},
        {wstn + L"\\Bar.xml", wstn, true},
        {defaultDocument, anna, true},
        {L"c:\\TESSALY\\sw\\catoolbar.XML", anna, true},
        {L"C:\\Tessaly\\SW\\cadrelle.exe", anna, false},
        {L"C:\\Tessaly\\SW\\kh-demo.dll", wstn, false},
        {L"C:\\Tessaly\\Data\\USERS\\bert\\AnnaBar.xml", anna, false},
        {L"C:\\Tessaly\\Data\\USERS\\annabel\\AnnaBar.xml", anna, false},
        {L"C:\\Tessaly\\Data\\AnnaBar.xml", anna, false},
        {L"C:\\Tessaly\\Data\\WSTN\\Bar.xml", anna, false},
        {anna, anna, false},
        {anna + L"\\AnnaBar.xml:x", anna, false},
        {L"C:\\Tessaly\\SW\\CAToolbar.xml:x", anna, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayCreateDocument(c.path, c.userFolder, defaultDocument), c.mayCreate)
            << std::string(c.path.begin(), c.path.end());
}

}  // namespace
