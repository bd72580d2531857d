// Rules of the file layer that need no Windows to decide, on Win32's codes
// and attribute bits.  Portable: no windows.h.
#pragma once

namespace filerules {

// Whether a failed look at a file means that there is no file: only
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND say so.  Any other failure
// (access denied, an unreachable network path, a drive that is not ready, a
// name the system refuses) leaves open whether the file is there, and is
// reported instead of being taken for absence: an install that took an
// existing toolbar document for missing would create an empty one over it.
bool MeansNoFile(unsigned long error);

// Whether the read-only or the hidden attribute is set.
bool IsReadOnlyOrHidden(unsigned long attributes);

// The attributes a file is given to make it writable: read-only and hidden
// taken away, every other attribute that SetFileAttributes can set
// (system, archive, temporary, offline, not content-indexed) kept, and
// FILE_ATTRIBUTE_NORMAL when none is left.
unsigned long WritableAttributes(unsigned long attributes);

}  // namespace filerules
