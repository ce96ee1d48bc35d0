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

// The most a name may ask of a file system, checked before anything is made:
// a name deeper or longer would make thousands of folders, or fail half-way.
constexpr std::size_t kDeepestEntryName = 255;   // folder levels, the file included
constexpr std::size_t kLongestNamePart = 255;    // bytes of one folder or file name (NAME_MAX)
constexpr std::size_t kLongestEntryName = 4095;  // bytes of the whole name (PATH_MAX less its zero)

// The message a refused name gets, or nothing for a name that is fine.
std::optional<std::string> EntryNameProblem(std::string_view fileName);

bool IsUnsafeEntryName(std::string_view fileName);

// The same rule part by part, for callers that know a name's folders
// already: a name is safe exactly when every part of it is usable, it does
// not start with a drive ("C:"), and it is neither deeper nor longer than
// the limits above.
bool IsUsableNamePart(std::string_view part);
bool HasDrivePrefix(std::string_view name);

// The name's folders and file name, split at "\" and "/".
std::vector<std::string_view> EntryNameParts(std::string_view fileName);

// What two names that extract to one file have in common: "/" and "\"
// alike, and the letters a-z as A-Z (as on disks that ignore letter case).
std::string ExtractedNameKey(std::string_view fileName);
bool ExtractToOneFile(std::string_view a, std::string_view b);

// The entry name as a relative path of this system: "\" becomes "/".
std::string EntryRelativePath(std::string_view fileName);

}  // namespace morvek
