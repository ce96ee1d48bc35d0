#pragma once
// A small INI file: sections of key=value lines, read and written as text
// exactly (a value such as "1,5" stays one value). Keys and sections match
// without regard to ASCII letter case, as Windows profile files do. Lines
// the file holds besides the keys this program sets are kept as they were.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

class IniFile {
public:
    // Settings files are a few hundred bytes; a larger one is not ours.
    static constexpr std::uintmax_t kLargestFile = 1 << 20;

    // A missing or unreadable file gives an empty one. A file above
    // kLargestFile is not read: a warning goes to stderr and the result
    // never saves, so that file stays as it is.
    static IniFile Load(const std::string& path);
    // Reads settings text as Load does with a file's contents.
    static IniFile Parse(std::string_view text);

    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // The whole file as text.
    std::string Text() const;
    // Writes a temporary file and renames it over the file, so that a failed
    // write (a full disk) leaves the old file whole. When `path` is a
    // symbolic link (as dotfile managers make), the file it leads to is the
    // one replaced, in its own folder. False when nothing was written.
    bool Save(const std::string& path) const;

private:
    struct Line {
        std::string text;  // the line as read, for lines that are not keys
        std::string key;
        std::string value;
        bool isKey = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    bool savable_ = true;
};

}  // namespace morvek
