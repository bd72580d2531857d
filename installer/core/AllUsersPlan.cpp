/*
 * Turns a folder listing into an ordered plan of work, and the results of that work into the run's
 * ending, by comparing names, paths and identities without touching the disk. HostUsers vets the
 * listed names, MakePlan joins its users by index with what was found of their documents, and the
 * outcomes of the turns decide the launcher's fate and the exit code. A refusal set early stays
 * with the user through the later steps. The path tests compare folded text, so they rely on
 * absolute, normalised input.
 */
#include "AllUsersPlan.h"

#include <algorithm>
#include <string_view>

#include "ExitCodes.h"
#include "Messages.h"

namespace allusers {

namespace {

// A name the run may append to DATADIR\USERS\ and work in: a folder of its
// own, not a link to another one, and a name that every ANSI file function
// reads as this folder.  Windows drops dots and blanks at the end of a name
// and reads ".." as the parent, so such names would lead to another folder
// (another user's, or DATADIR itself).
const char* Refusal(const ListedName& listed)
{
    if (listed.reparsePoint)
        return msg::kUserReparsePoint;
    const std::wstring_view name = listed.name;
    // The empty test must come before back(), which is undefined on an empty name. Two dots are
    // refused anywhere, so "a..b" is turned down too.
    if (name.empty() || name.find(L"..") != std::wstring_view::npos || name.back() == L'.' ||
        name.back() == L' ' || name.find_first_of(L"\\/:*?\"<>|") != std::wstring_view::npos)
        return msg::kUserNameReadAsAnother;
    if (!listed.spellable)
        return msg::kUserNameNotInCodePage;
    return nullptr;
}

wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Upper case for ASCII letters, every separator a backslash.
std::wstring Folded(std::wstring_view path)
{
    std::wstring folded;
    for (wchar_t c : path)
        folded += IsSeparator(c) ? L'\\' : FoldAscii(c);
    return folded;
}

bool IsDeviceOrStream(std::wstring_view path)
{
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.'))
        return true;
    // Starting at index 2 skips the drive colon: "C:\a.xml" passes, "C:\a.xml:b" does not.
    return path.find(L':', 2) != std::wstring_view::npos;
}

// A "." or ".." left in a path would lead out of the folder it names.
bool HoldsDotFolder(std::wstring_view path)
{
    // Splits at backslashes only, so the path has to be Folded first.
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(L'\\', begin);
        if (end == std::wstring_view::npos)
            end = path.size();
        const std::wstring_view part = path.substr(begin, end - begin);
        if (part == L"." || part == L"..")
            return true;
        begin = end + 1;
    }
    return false;
}

}  // namespace

std::vector<HostUser> HostUsers(std::vector<ListedName> listing)
{
    std::vector<HostUser> users{{L"WSTN", L"", nullptr, false}};
    std::vector<HostUser> folders;
    for (const ListedName& listed : listing) {
        if (listed.name == L"." || listed.name == L"..")
            continue;
        HostUser user;
        user.folder = L"USERS\\" + listed.name;
        user.refusal = Refusal(listed);
        // A plain file whose name was already refused keeps that refusal, and noUser stays false.
        if (!user.refusal && !listed.folder) {
            user.refusal = msg::kNoHostUserFile;
            user.noUser = true;
        }
        // A refused user's name stays empty, which otherwise means WSTN, so callers must look at
        // refusal before name.
        if (!user.refusal)
            user.name = listed.name;
        folders.push_back(std::move(user));
    }
    // Sorted by character code ("USERS\Zoe" before "USERS\adam"), so which user comes first in a
    // group does not depend on the listing's order.
    std::sort(folders.begin(), folders.end(),
              [](const HostUser& a, const HostUser& b) { return a.folder < b.folder; });
    users.insert(users.end(), folders.begin(), folders.end());
    return users;
}

std::vector<Turn> MakePlan(std::vector<HostUser> users, const std::vector<UserDocument>& documents)
{
    std::vector<Turn> turns;
    // Per group: its document's identity, or its folded path where the
    // file is not there; and the turn of its first user.
    struct Group {
        std::optional<FileIdentity> identity;
        std::wstring path;
        std::size_t first;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < users.size(); ++i) {
        Turn turn;
        turn.user = std::move(users[i]);
        const UserDocument* document = i < documents.size() ? &documents[i] : nullptr;
        if (!turn.user.refusal && document && document->refusal)
            turn.user.refusal = document->refusal;
        // Such a user is stored with no identity and an empty path, which the search below never
        // matches, so nobody joins the group later.
        const bool ownGroup = turn.user.refusal || !document || document->fullPath.empty();
        const std::wstring path = document ? Folded(document->fullPath) : std::wstring();
        auto shared = groups.end();
        if (!ownGroup)
            shared = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
                // An existing file never matches a missing one, even under the same path; paths
                // decide only when neither file exists.
                if (group.identity || document->identity)
                    return group.identity == document->identity;
                return !group.path.empty() && group.path == path;
            });
        if (shared == groups.end()) {
            turn.group = groups.size();
            // The turn is pushed only at the end of the loop, so turns.size() is already its
            // index. Documents A, B, A give groups 0, 1, 0, and turn 0 gets sharers {2}.
            groups.push_back({ownGroup ? std::nullopt : document->identity,
                              ownGroup ? std::wstring() : path, turns.size()});
        } else {
            turn.group = static_cast<std::size_t>(shared - groups.begin());
            turn.first = false;
            turns[shared->first].sharers.push_back(turns.size());
        }
        turns.push_back(std::move(turn));
    }
    return turns;
}

bool SameDocument(const UserDocument& planned, const UserDocument& now)
{
    if (planned.identity && now.identity && *planned.identity == *now.identity)
        return true;
    return Folded(planned.fullPath) == Folded(now.fullPath);
}

bool LauncherMayGo(const std::vector<Outcome>& outcomes)
{
    return std::find(outcomes.begin(), outcomes.end(), Outcome::failed) == outcomes.end();
}

Ending RunEnding(cmdline::Command command, const std::vector<Outcome>& outcomes, bool launcherDeleted)
{
    const auto any = [&](Outcome outcome) {
        return std::find(outcomes.begin(), outcomes.end(), outcome) != outcomes.end();
    };
    // One failure outweighs every other outcome, whatever the command.
    if (any(Outcome::failed))
        return {exitcode::kFailed, msg::kEndFailed};
    switch (command) {
    case cmdline::Command::install:
        return {exitcode::kSuccess, msg::kEndInstalled};
    case cmdline::Command::remove:
        if (any(Outcome::done) || launcherDeleted)
            return {exitcode::kSuccess, msg::kEndRemoved};
        return {exitcode::kSuccess, msg::kEndNothingToRemove};
    default:
        if (any(Outcome::lacking))
            return {exitcode::kNotInstalled, msg::kEndNotInstalled};
        return {exitcode::kSuccess, msg::kEndInstalled};
    }
}

bool LiesInside(std::wstring_view fullPath, std::wstring_view folder)
{
    if (IsDeviceOrStream(fullPath) || IsDeviceOrStream(folder) || folder.empty())
        return false;
    std::wstring base = Folded(folder);
    // Without the closing separator, "C:\DATA\USERS\ANN" would also take in
    // "C:\DATA\USERS\ANNA\X.XML".
    if (base.back() != L'\\')
        base += L'\\';
    const std::wstring path = Folded(fullPath);
    // The comparison below is purely textual: "C:\DATA\USERS\ANN\..\BOB\X.XML" begins with Ann's
    // folder but lies in Bob's.
    if (HoldsDotFolder(path) || HoldsDotFolder(base))
        return false;
    // The path must be longer than the base, so the folder itself does not count as inside.
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

bool MayCreateDocument(std::wstring_view fullPath, std::wstring_view userFolder,
                       std::wstring_view defaultDocument)
{
    if (IsDeviceOrStream(fullPath) || fullPath.empty())
        return false;
    if (LiesInside(fullPath, userFolder))
        return true;
    // The default document has to match as a whole path, so another file name beside it is
    // refused.
    return !defaultDocument.empty() && !IsDeviceOrStream(defaultDocument) &&
           Folded(fullPath) == Folded(defaultDocument);
}

}  // namespace allusers
