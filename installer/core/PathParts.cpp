/*
 * Both functions cut right after the last separator, so folder plus name gives the path back; a
 * path ending in one has an empty name.
 */
#include "PathParts.h"

namespace {

constexpr std::wstring_view kSeparators = L"\\/";

}  // namespace

std::wstring FolderOf(std::wstring_view path)
{
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

std::wstring NameOf(std::wstring_view path)
{
    const size_t slash = path.find_last_of(kSeparators);
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}
