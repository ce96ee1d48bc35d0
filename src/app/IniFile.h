#pragma once
// A small INI file: sections of key=value lines, read and written as text
// exactly (a value such as "1,5" stays one value). Keys and sections match
// without regard to ASCII letter case, as Windows profile files do. Lines
// the file holds besides the keys this program sets are kept as they were.

#include <optional>
#include <string>
#include <vector>

namespace morvek::app {

class IniFile {
public:
    // A missing or unreadable file gives an empty one.
    static IniFile Load(const std::string& path);

    std::optional<std::string> Value(const std::string& section, const std::string& key) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // Writes a temporary file beside `path` and renames it over `path`, so
    // that a failed write (a full disk) leaves the old file whole. False
    // when the file could not be written.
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
};

}  // namespace morvek::app
