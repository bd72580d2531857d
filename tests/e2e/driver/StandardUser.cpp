#include "StandardUser.h"

#include <aclapi.h>

#include <algorithm>
#include <vector>

#include "Platform.h"
#include "Wait.h"

namespace e2e {

namespace {

// A buffer of GetTokenInformation's answer for one class.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, const char* name)
{
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (!GetTokenInformation(token, what, buffer.data(), size, &size))
        Fail(std::string("cannot read the token's ") + name, true);
    return buffer;
}

// The groups User Account Control takes from an administrator's token for
// the programs started without elevation: the built-in groups with rights
// over the machine, and the domain's administrators and controllers.
bool IsFilteredGroup(PSID sid)
{
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!std::equal(std::begin(nt.Value), std::end(nt.Value), GetSidIdentifierAuthority(sid)->Value))
        return false;
    const DWORD count = *GetSidSubAuthorityCount(sid);
    if (count == 0)
        return false;
    const DWORD first = *GetSidSubAuthority(sid, 0);
    const DWORD rid = *GetSidSubAuthority(sid, count - 1);
    // S-1-5-32-<rid>: Administrators, Power Users, Account, Server, Print
    // and Backup Operators, RAS servers, Pre-Windows 2000 Compatible Access,
    // Network Configuration and Cryptographic Operators.
    static const DWORD kBuiltIn[] = {544, 547, 548, 549, 550, 551, 553, 554, 556, 569};
    // S-1-5-21-<domain>-<rid>: Domain Admins and Controllers, Cert, Schema,
    // Enterprise and Policy Admins, Read-only and Enterprise Read-only
    // Domain Controllers.
    static const DWORD kDomain[] = {512, 516, 517, 518, 519, 520, 521, 498};
    if (first == SECURITY_BUILTIN_DOMAIN_RID && count == 2)
        return std::find(std::begin(kBuiltIn), std::end(kBuiltIn), rid) != std::end(kBuiltIn);
    if (first == SECURITY_NT_NON_UNIQUE && count == 5)
        return std::find(std::begin(kDomain), std::end(kDomain), rid) != std::end(kDomain);
    return false;
}

// The privileges a standard user's programs get.
bool IsStandardUsersPrivilege(const LUID& luid)
{
    static const char* const kKept[] = {SE_CHANGE_NOTIFY_NAME, SE_SHUTDOWN_NAME, SE_UNDOCK_NAME,
                                        SE_INC_WORKING_SET_NAME, SE_TIME_ZONE_NAME};
    for (const char* name : kKept) {
        LUID kept{};
        if (LookupPrivilegeValueA(nullptr, name, &kept) && kept.LowPart == luid.LowPart &&
            kept.HighPart == luid.HighPart)
            return true;
    }
    return false;
}

// The token's user, copied.
std::vector<BYTE> UserOf(HANDLE token)
{
    const std::vector<BYTE> user = TokenInformation(token, TokenUser, "user");
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    return copy;
}

// A property set on the new token; a Failure where Windows refuses it.
// Wine refuses some (the owner) and ignores the rest: there they are left.
void Adjusted(BOOL set, const char* name)
{
    if (!set && !RunningUnderWine())
        Fail(std::string("cannot set the standard user's token's ") + name, true);
}

// Sets a token property whose structure is followed by the SID it points
// to (TOKEN_OWNER, TOKEN_MANDATORY_LABEL).
template <typename Information>
void SetWithSid(HANDLE token, TOKEN_INFORMATION_CLASS what, Information information, PSID sid,
                const char* name)
{
    std::vector<BYTE> buffer(sizeof information + GetLengthSid(sid));
    std::copy_n(reinterpret_cast<const BYTE*>(&information), sizeof information, buffer.data());
    Adjusted(SetTokenInformation(token, what, buffer.data(), static_cast<DWORD>(buffer.size())), name);
}

HANDLE MakeStandardUserToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own))
        Fail("cannot open the test program's token", true);

    std::vector<BYTE> groupBuffer = TokenInformation(own, TokenGroups, "groups");
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groupBuffer.data());
    std::vector<SID_AND_ATTRIBUTES> denyOnly;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (IsFilteredGroup(groups->Groups[i].Sid))
            denyOnly.push_back({groups->Groups[i].Sid, 0});
    }
    std::vector<BYTE> privilegeBuffer = TokenInformation(own, TokenPrivileges, "privileges");
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(privilegeBuffer.data());
    std::vector<LUID_AND_ATTRIBUTES> removed;
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        if (!IsStandardUsersPrivilege(privileges->Privileges[i].Luid))
            removed.push_back({privileges->Privileges[i].Luid, 0});
    }

    // LUA_TOKEN marks it as User Account Control marks its own filtered
    // tokens; a Windows that will not take the mark gets the same token
    // without it.
    HANDLE token = nullptr;
    BOOL made = FALSE;
    for (const DWORD flags : {static_cast<DWORD>(LUA_TOKEN), 0ul}) {
        made = CreateRestrictedToken(own, flags, static_cast<DWORD>(denyOnly.size()), denyOnly.data(),
                                     static_cast<DWORD>(removed.size()), removed.data(), 0, nullptr, &token);
        if (made)
            break;
    }
    if (!made)
        Fail("cannot make a standard user's token", true);
    const std::vector<BYTE> user = UserOf(own);
    CloseHandle(own);

    // Medium integrity, as a standard user's programs have.
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID medium = nullptr;
    if (!AllocateAndInitializeSid(&labels, 1, SECURITY_MANDATORY_MEDIUM_RID, 0, 0, 0, 0, 0, 0, 0, &medium))
        Fail("cannot make the medium integrity label", true);
    TOKEN_MANDATORY_LABEL label{};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = medium;
    SetWithSid(token, TokenIntegrityLevel, label, medium, "integrity level");
    FreeSid(medium);

    // An elevated administrator's objects belong to the Administrators
    // group, which this token holds for denying only: its objects belong to
    // the user, who alone (with SYSTEM) may use them, as on a standard
    // user's token.
    const PSID userSid = const_cast<BYTE*>(user.data());
    SetWithSid(token, TokenOwner, TOKEN_OWNER{userSid}, userSid, "owner");
    EXPLICIT_ACCESSA entries[2]{};
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof system;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize))
        Fail("cannot make SYSTEM's SID", true);
    const PSID sids[] = {userSid, system};
    for (int i = 0; i < 2; ++i) {
        entries[i].grfAccessPermissions = GENERIC_ALL;
        entries[i].grfAccessMode = SET_ACCESS;
        entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[i].Trustee.ptstrName = static_cast<LPSTR>(sids[i]);
    }
    PACL dacl = nullptr;
    if (SetEntriesInAclA(2, entries, nullptr, &dacl) != ERROR_SUCCESS)
        Fail("cannot make the standard user's default access list");
    TOKEN_DEFAULT_DACL defaultDacl{dacl};
    const BOOL set = SetTokenInformation(token, TokenDefaultDacl, &defaultDacl, sizeof defaultDacl);
    const DWORD error = GetLastError();
    LocalFree(dacl);
    SetLastError(error);
    Adjusted(set, "default access list");
    return token;
}

}  // namespace

HANDLE StandardUserToken()
{
    static const HANDLE token = MakeStandardUserToken();
    return token;
}

TokenFacts FactsOf(HANDLE token)
{
    TokenFacts facts{};
    const std::vector<BYTE> groupBuffer = TokenInformation(token, TokenGroups, "groups");
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groupBuffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const DWORD attributes = groups->Groups[i].Attributes;
        if (IsWellKnownSid(groups->Groups[i].Sid, WinBuiltinAdministratorsSid) &&
            (attributes & SE_GROUP_ENABLED) && !(attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            facts.administrator = true;
    }

    const std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel, "integrity level");
    const PSID labelSid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    facts.integrity = *GetSidSubAuthority(labelSid, *GetSidSubAuthorityCount(labelSid) - 1);

    const std::vector<BYTE> buffer = TokenInformation(token, TokenPrivileges, "privileges");
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    std::vector<std::string> names;
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        char name[64];
        DWORD length = sizeof name;
        LUID luid = privileges->Privileges[i].Luid;
        names.push_back(LookupPrivilegeNameA(nullptr, &luid, name, &length) ? name : "?");
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        facts.privileges += (facts.privileges.empty() ? "" : " ") + name;
    return facts;
}

void LetStandardUserWrite(const std::string& folder)
{
    std::vector<BYTE> user = UserOf(StandardUserToken());
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        Fail("cannot read the access list of " + folder, true);
    }
    EXPLICIT_ACCESSA entry{};
    entry.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(user.data());
    PACL changed = nullptr;
    error = SetEntriesInAclA(1, &entry, dacl, &changed);
    if (error == ERROR_SUCCESS)
        error = SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, changed, nullptr);
    LocalFree(changed);
    LocalFree(descriptor);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        Fail("cannot let the standard user write in " + folder, true);
    }
}

}  // namespace e2e
