// Access-control lists of files and folders on Windows: entries a test adds
// for one case and takes away again, and the security of a file as text to
// compare.  Wine keeps a file's security descriptor but enforces none of it,
// so what depends on these entries is for Windows alone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// Why a case that needs a file whose attributes cannot be changed is skipped
// under Wine when it runs outside locked-attributes.sh.  On Windows the case
// locks the file itself: an entry that denies FILE_WRITE_ATTRIBUTES.
inline constexpr char kLockedFileUnderWine[] =
    "needs a file whose attributes cannot be changed: under Wine only locked-attributes.sh makes "
    "one (chattr +i)";

// Well-known accounts, as SID strings.
inline constexpr char kEveryone[] = "S-1-1-0";
inline constexpr char kAdministrators[] = "S-1-5-32-544";
inline constexpr char kUsers[] = "S-1-5-32-545";
inline constexpr char kLocalService[] = "S-1-5-19";

// Entries added to files and folders, taken away again when the object ends:
// every access-control list it changed is put back as it was before the
// first change, latest first.  An elevated administrator is held by a deny
// entry as any user is (only taking ownership or the backup privileges get
// past one), so a locked file stays locked for the installer too.
class AccessEntries {
public:
    AccessEntries() = default;
    AccessEntries(const AccessEntries&) = delete;
    AccessEntries& operator=(const AccessEntries&) = delete;
    ~AccessEntries() { Restore(); }

    // Adds an entry denying `mask` to the account `sid`, with the
    // inheritance flags given (0: for the file or folder itself); a Failure
    // where the system refuses.
    void Deny(const std::string& path, DWORD mask, const char* sid = kEveryone,
              DWORD inheritance = 0);
    // Puts back every list as it was.
    void Restore();

private:
    void Save(const std::string& path);
    std::vector<std::pair<std::string, std::string>> m_saved;  // path, DACL as text
};

// The parts `what` (OWNER_SECURITY_INFORMATION, DACL_SECURITY_INFORMATION)
// of the file's security descriptor, in the system's text form (SDDL).
std::string SecurityText(const std::string& path, SECURITY_INFORMATION what);
// Sets the parts `what` of the file's security from that text form; a DACL
// keeps its protection from inheritance as the text states it.
void SetSecurityText(const std::string& path, SECURITY_INFORMATION what, const std::string& text);
// The entries the file's DACL holds that were not inherited, as text.
std::vector<std::string> ExplicitEntries(const std::string& path);

}  // namespace e2e
