#include "EntryNames.h"

#include <algorithm>
#include <string>

#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

bool IsControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// What is wrong with a name, in the order the problems are told: a name
// that leads outside the folder is told so even when it is unusable too.
enum class NameTrouble { None, LeadsOutside, EmptyName, EmptyPart, DotPart, ControlByte, TooDeep, PartTooLong };

// One pass over the name and its parts, without making the parts: every
// name of a catalogue is checked when it is browsed or mounted.
NameTrouble TroubleOf(std::string_view name)
{
    bool outside = (!name.empty() && IsPathSeparator(name.front())) || HasDrivePrefix(name);
    bool emptyPart = false;
    bool dotPart = false;
    bool control = false;
    std::size_t parts = 0;
    std::size_t longestPart = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsPathSeparator(name[i])) {
            control = control || IsControlByte(name[i]);
            continue;
        }
        const std::string_view part = name.substr(begin, i - begin);
        outside = outside || part == "..";
        emptyPart = emptyPart || part.empty();
        dotPart = dotPart || part == ".";
        ++parts;
        longestPart = std::max(longestPart, part.size());
        begin = i + 1;
    }
    if (outside)
        return NameTrouble::LeadsOutside;
    if (name.empty())
        return NameTrouble::EmptyName;
    if (emptyPart)
        return NameTrouble::EmptyPart;
    if (dotPart)
        return NameTrouble::DotPart;
    if (control)
        return NameTrouble::ControlByte;
    if (parts > kDeepestEntryName)
        return NameTrouble::TooDeep;
    return longestPart > kLongestNamePart ? NameTrouble::PartTooLong : NameTrouble::None;
}

std::string ReasonText(NameTrouble trouble)
{
    switch (trouble) {
    case NameTrouble::EmptyName:
        return "empty name";
    case NameTrouble::EmptyPart:
        return "empty name part";
    case NameTrouble::DotPart:
        return "\".\" as a name part";
    case NameTrouble::TooDeep:
        return "more than " + std::to_string(kDeepestEntryName) + " folder levels";
    case NameTrouble::PartTooLong:
        return "a name part longer than " + std::to_string(kLongestNamePart) + " bytes";
    default:
        return "control character";
    }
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
    // Told before anything else: the message quotes only the name's start.
    if (fileName.size() > kLongestEntryName)
        return Refused("longer than " + std::to_string(kLongestEntryName) + " bytes",
                       std::string(fileName.substr(0, 200)) + "...");
    const NameTrouble trouble = TroubleOf(fileName);
    if (trouble == NameTrouble::None)
        return std::nullopt;
    if (trouble == NameTrouble::LeadsOutside)
        return "Error. Entry name leads outside the destination folder, not extracted: '" + std::string(fileName) + "'";
    return Refused(ReasonText(trouble), fileName);
}

bool IsUnsafeEntryName(std::string_view fileName)
{
    return fileName.size() > kLongestEntryName || TroubleOf(fileName) != NameTrouble::None;
}

bool IsUsableNamePart(std::string_view part)
{
    // Every byte looked at, without a branch: the compiler makes it a few
    // vector steps, and a mount checks a million names at once.
    bool control = false;
    for (const char c : part)
        control |= IsControlByte(c);
    return !control && !part.empty() && part.size() <= kLongestNamePart && part != "." && part != "..";
}

bool HasDrivePrefix(std::string_view name)
{
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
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
