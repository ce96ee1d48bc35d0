#include "EntryNames.h"

#include <algorithm>

namespace morvek {

namespace {

bool HasDrivePrefix(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool IsControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool LeadsOutside(std::string_view name, const std::vector<std::string_view>& parts)
{
    return (!name.empty() && IsPathSeparator(name.front())) || HasDrivePrefix(name) ||
           std::find(parts.begin(), parts.end(), "..") != parts.end();
}

// Why a name that stays inside the folder still cannot be a file there.
std::optional<std::string_view> UnusableReason(std::string_view name, const std::vector<std::string_view>& parts)
{
    if (name.empty())
        return "empty name";
    if (std::find(parts.begin(), parts.end(), std::string_view()) != parts.end())
        return "empty name part";
    if (std::find(parts.begin(), parts.end(), ".") != parts.end())
        return "\".\" as a name part";
    if (std::any_of(name.begin(), name.end(), IsControlByte))
        return "control character";
    return std::nullopt;
}

}  // namespace

std::vector<std::string_view> EntryNameParts(std::string_view fileName)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= fileName.size(); ++i) {
        if (i == fileName.size() || IsPathSeparator(fileName[i])) {
            parts.push_back(fileName.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

std::optional<std::string> EntryNameProblem(std::string_view fileName)
{
    const std::vector<std::string_view> parts = EntryNameParts(fileName);
    if (LeadsOutside(fileName, parts))
        return "Error. Entry name leads outside the destination folder, not extracted: '" + std::string(fileName) + "'";
    if (const std::optional<std::string_view> reason = UnusableReason(fileName, parts))
        return "Error. Entry name is not a usable file name (" + std::string(*reason) + "), not extracted: '" +
               std::string(fileName) + "'";
    return std::nullopt;
}

bool IsUnsafeEntryName(std::string_view fileName)
{
    return EntryNameProblem(fileName).has_value();
}

std::string EntryRelativePath(std::string_view fileName)
{
    std::string path(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace morvek
