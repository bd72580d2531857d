// Where the runner may open up an access-control list so that it can delete
// what the tests left: only inside a folder the tests made (C:\Tessaly
// while the machine's own is renamed aside), never the folder that holds
// one (C:\, the Windows folder) and never a file of the machine's folders
// (the Windows folder's KindHarb.ini).  Portable: no windows.h.
#pragma once

#include <string>

namespace kit {

// Whether `path` is `testFolder` or lies inside it.  An empty testFolder
// (a place that is a file) allows nothing.  Paths as the runner builds them
// from the same place names, so letter case is compared as it is.
bool MayOpenUp(const std::wstring& testFolder, const std::wstring& path);

}  // namespace kit
