#include "FileRules.h"

namespace filerules {

namespace {
// Win32's values, spelled out so that this file needs no windows.h.
constexpr unsigned long kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr unsigned long kPathNotFound = 3;  // ERROR_PATH_NOT_FOUND

constexpr unsigned long kReadOnly = 0x1;
constexpr unsigned long kHidden = 0x2;
constexpr unsigned long kSystem = 0x4;
constexpr unsigned long kArchive = 0x20;
constexpr unsigned long kNormal = 0x80;
constexpr unsigned long kTemporary = 0x100;
constexpr unsigned long kOffline = 0x1000;
constexpr unsigned long kNotContentIndexed = 0x2000;
// The bits besides read-only and hidden that SetFileAttributes takes; the
// others (directory, compressed, encrypted, sparse, reparse point...) are
// changed by other means and are not handed to it.
constexpr unsigned long kKept = kSystem | kArchive | kTemporary | kOffline | kNotContentIndexed;
}  // namespace

bool MeansNoFile(unsigned long error) { return error == kFileNotFound || error == kPathNotFound; }

bool IsReadOnlyOrHidden(unsigned long attributes) { return (attributes & (kReadOnly | kHidden)) != 0; }

unsigned long WritableAttributes(unsigned long attributes)
{
    const unsigned long kept = attributes & kKept;
    return kept ? kept : kNormal;
}

}  // namespace filerules
