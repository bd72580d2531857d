/*
 * Reads and writes the security of files as SDDL text, and adds denials to their access lists that
 * can be taken back later. AccessEntries keeps the text of a list from before its first change;
 * Deny edits the live list, and Restore writes the kept text back through SetSecurityText. That
 * round trip works because the text also records whether the list is protected from inheritance.
 * Windows calls that return an error code have it stored as the thread's last error before Fail is
 * called.
 */
#include "AccessControl.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

#include "Wait.h"

namespace e2e {

namespace {

// A security descriptor the system allocated, freed when it goes.
struct LocalDescriptor {
    PSECURITY_DESCRIPTOR p = nullptr;
    // LocalFree accepts null, so this also holds when the call that should have filled the pointer
    // failed.
    ~LocalDescriptor() { LocalFree(p); }
};

}  // namespace

// Gets the binary descriptor first and then turns it into text; the same selection goes to both
// calls, so asking for the access list alone gives text starting with "D:".
std::string SecurityText(const std::string& path, SECURITY_INFORMATION what)
{
    LocalDescriptor descriptor;
    const DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, what, nullptr, nullptr,
                                              nullptr, nullptr, &descriptor.p);
    if (error != ERROR_SUCCESS) {
        // GetNamedSecurityInfoA returns its error without setting the last error; the conversion
        // below sets it itself.
        SetLastError(error);
        Fail("cannot read the security of " + path, true);
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.p, SDDL_REVISION_1, what,
                                                              &text, nullptr))
        Fail("cannot put the security of " + path + " in words", true);
    const std::string result = text;
    LocalFree(text);
    return result;
}

// Applies only the owner and the access list, as chosen by the caller's selection; group and audit
// list are passed as null.
void SetSecurityText(const std::string& path, SECURITY_INFORMATION what, const std::string& text)
{
    LocalDescriptor descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor.p, nullptr))
        Fail("not a security descriptor: " + text, true);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Both pointers will point into the descriptor, so they are not freed on their own and stay
    // valid only as long as it does.
    PACL dacl = nullptr;
    PSID owner = nullptr;
    GetSecurityDescriptorDacl(descriptor.p, &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(descriptor.p, &owner, &defaulted);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor.p, &control, &revision);
    // Protection has to be asked for by flag, as only the bare list is handed over below.
    // "D:P(A;;FA;;;BA)" keeps the parent's entries out, while "D:(A;;FA;;;BA)" lets them be
    // inherited again.
    if (what & DACL_SECURITY_INFORMATION)
        what |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                              : UNPROTECTED_DACL_SECURITY_INFORMATION;
    const DWORD error = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, what,
                                              owner, nullptr, dacl, nullptr);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        Fail("cannot set the security of " + path, true);
    }
}

std::vector<std::string> ExplicitEntries(const std::string& path)
{
    // "D:P(A;;FA;;;BA)(A;ID;...)": the entries are the parenthesised parts,
    // the inherited ones carry ID among their flags.
    const std::string text = SecurityText(path, DACL_SECURITY_INFORMATION);
    std::vector<std::string> entries;
    size_t open = text.find('(');
    while (open != std::string::npos) {
        const size_t close = text.find(')', open);
        if (close == std::string::npos)
            break;
        const std::string entry = text.substr(open, close + 1 - open);
        const size_t flagsStart = entry.find(';') + 1;
        // The flags are the second field: in "(A;ID;FA;;;BA)" the first semicolon is at 2, so they
        // start at 3 and end before the one at 5.
        const std::string flags = entry.substr(flagsStart, entry.find(';', flagsStart) - flagsStart);
        bool inherited = false;
        // Flags are two-letter codes run together: "OICIID" is compared at 0, 2 and 4 and matches
        // at 4. Empty flags skip the loop and count as explicit.
        for (size_t i = 0; i + 1 < flags.size(); i += 2)
            inherited = inherited || flags.compare(i, 2, "ID") == 0;
        if (!inherited)
            entries.push_back(entry);
        open = text.find('(', close);
    }
    return entries;
}

void AccessEntries::Save(const std::string& path)
{
    // Only the first state of a path is kept. Saving again at a second Deny would record the first
    // denial, and Restore would then bring it back.
    for (const auto& saved : m_saved) {
        if (saved.first == path)
            return;
    }
    m_saved.emplace_back(path, SecurityText(path, DACL_SECURITY_INFORMATION));
}

// Saves before touching anything, so a list that cannot be read is not changed. After that each
// step runs only if the ones before it succeeded, and all paths meet at the clean-up.
void AccessEntries::Deny(const std::string& path, DWORD mask, const char* sid, DWORD inheritance)
{
    Save(path);
    LocalDescriptor descriptor;
    PACL dacl = nullptr;
    DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &dacl, nullptr, &descriptor.p);
    PSID account = nullptr;
    if (error == ERROR_SUCCESS && !ConvertStringSidToSidA(sid, &account))
        error = GetLastError();
    PACL changed = nullptr;
    if (error == ERROR_SUCCESS) {
        EXPLICIT_ACCESSA entry{};
        entry.grfAccessPermissions = mask;
        entry.grfAccessMode = DENY_ACCESS;
        entry.grfInheritance = inheritance;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With TRUSTEE_IS_SID this field carries the SID pointer itself, not a name, hence the
        // cast.
        entry.Trustee.ptstrName = static_cast<LPSTR>(account);
        // The deny entry goes before the allowing ones, as the system's
        // order of evaluation wants it.
        error = SetEntriesInAclA(1, &entry, dacl, &changed);
    }
    if (error == ERROR_SUCCESS) {
        // Passes on the protection the list already had, so that the denial does not switch
        // inheritance on or off.
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor.p, &control, &revision);
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                             ? PROTECTED_DACL_SECURITY_INFORMATION
                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
        error = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, what,
                                      nullptr, nullptr, changed, nullptr);
    }
    // Either pointer may still be null here, which LocalFree accepts. The list in dacl belongs to
    // the descriptor and is not freed separately.
    LocalFree(changed);
    LocalFree(account);
    if (error != ERROR_SUCCESS) {
        // Set after the frees, which could change the last error.
        SetLastError(error);
        Fail("cannot deny access to " + path, true);
    }
}

namespace {

// For the message in Restore, where a second failure must not escape from the handler of the
// first.
std::string SecurityTextOrNothing(const std::string& path)
{
    try {
        return SecurityText(path, DACL_SECURITY_INFORMATION);
    } catch (const Failure&) {
        return "unknown";
    }
}

}  // namespace

void AccessEntries::Restore()
{
    // Latest first.  This runs in destructors, where nothing may be
    // thrown: a list that cannot be put back is named on the test's output,
    // and the others are still put back.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        try {
            SetSecurityText(saved->first, DACL_SECURITY_INFORMATION, saved->second);
        } catch (const Failure& failure) {
            std::fprintf(stderr, "%s; its access-control list stays %s\n", failure.what(),
                         SecurityTextOrNothing(saved->first).c_str());
        }
    }
    // Makes a second Restore do nothing, and lets a later Deny save the list afresh. Lists that
    // could not be put back are forgotten too.
    m_saved.clear();
}

}  // namespace e2e
