#include "EntryNames.h"

#include <algorithm>
#include <string>

#include "_MyFunc/TextCompare.h"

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

std::optional<std::string> TooLargeReason(const std::vector<std::string_view>& parts)
{
    if (parts.size() > kDeepestEntryName)
        return "more than " + std::to_string(kDeepestEntryName) + " folder levels";
    if (std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return part.size() > kLongestNamePart; }))
        return "a name part longer than " + std::to_string(kLongestNamePart) + " bytes";
    return std::nullopt;
}

// Why a name that stays inside the folder still cannot be a file there.
std::optional<std::string> UnusableReason(std::string_view name, const std::vector<std::string_view>& parts)
{
    if (name.empty())
        return "empty name";
    if (std::find(parts.begin(), parts.end(), std::string_view()) != parts.end())
        return "empty name part";
    if (std::find(parts.begin(), parts.end(), ".") != parts.end())
        return "\".\" as a name part";
    if (std::any_of(name.begin(), name.end(), IsControlByte))
        return "control character";
    return TooLargeReason(parts);
}

std::string Refused(std::string_view reason, std::string_view fileName)
{
    return "Error. Entry name is not a usable file name (" + std::string(reason) + "), not extracted: '" +
           std::string(fileName) + "'";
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
    // Before the name is split: a name of millions of separators would make
    // millions of parts.
    if (fileName.size() > kLongestEntryName)
        return Refused("longer than " + std::to_string(kLongestEntryName) + " bytes",
                       std::string(fileName.substr(0, 200)) + "...");
    const std::vector<std::string_view> parts = EntryNameParts(fileName);
    if (LeadsOutside(fileName, parts))
        return "Error. Entry name leads outside the destination folder, not extracted: '" + std::string(fileName) + "'";
    if (const std::optional<std::string> reason = UnusableReason(fileName, parts))
        return Refused(*reason, fileName);
    return std::nullopt;
}

bool IsUnsafeEntryName(std::string_view fileName)
{
    return EntryNameProblem(fileName).has_value();
}

namespace {
char KeyByte(char c)
{
    return IsPathSeparator(c) ? '\\' : static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
}
}  // namespace

std::string ExtractedNameKey(std::string_view fileName)
{
    std::string key(fileName);
    std::transform(key.begin(), key.end(), key.begin(), KeyByte);
    return key;
}

bool ExtractToOneFile(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return KeyByte(x) == KeyByte(y); });
}

std::string EntryRelativePath(std::string_view fileName)
{
    std::string path(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace morvek
