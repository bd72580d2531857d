/*
 * Tells by case-sensitive text comparison whether a path is the test folder or continues it.
 */
#include "TestFolders.h"

namespace kit {

bool MayOpenUp(const std::wstring& testFolder, const std::wstring& path)
{
    if (testFolder.empty() || path.size() < testFolder.size() || path.compare(0, testFolder.size(), testFolder) != 0)
        return false;
    // With C:\T as the folder, C:\T\a passes but C:\Tx does not.
    return path.size() == testFolder.size() || path[testFolder.size()] == L'\\';
}

}  // namespace kit
