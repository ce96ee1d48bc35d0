#pragma once
// Which entry names can become files below a destination folder. Names are
// paths with "\" (or "/") between folders; a name that could reach outside
// the folder, or that no file system can hold as given, is refused whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

// "\" and "/" both end a folder's name.
constexpr bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The message a refused name gets, or nothing for a name that is fine.
std::optional<std::string> EntryNameProblem(std::string_view fileName);

bool IsUnsafeEntryName(std::string_view fileName);

// The same rule part by part, for callers that know a name's folders
// already: a name is safe exactly when every part of it is usable and it
// does not start with a drive ("C:").
bool IsUsableNamePart(std::string_view part);
bool HasDrivePrefix(std::string_view name);

// The name's folders and file name, split at "\" and "/".
std::vector<std::string_view> EntryNameParts(std::string_view fileName);

// The entry name as a relative path of this system: "\" becomes "/".
std::string EntryRelativePath(std::string_view fileName);

}  // namespace morvek
