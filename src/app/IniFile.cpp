/*
 * Keeps an INI file as ordered lines so that it can be written back. Load splits the text into a
 * preamble and sections, and counts a line as "key=value" only inside a section and only when it
 * does not start with ';'. Value and SetValue find the first matching section and key with
 * SameText, and SetValue adds a missing section or key at the end. Save rebuilds the text, writing
 * key lines from their parsed key and value and every other line as read, then replaces the file
 * through a synced temporary.
 */
#include "IniFile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <utility>

#include "_MyFunc/TextCompare.h"

namespace morvek::app {

namespace {

// Strips spaces and tabs at both ends: "  a b\t" gives "a b", and a blank line gives empty.
std::string Trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

IniFile IniFile::Load(const std::string& path)
{
    IniFile file;
    std::ifstream in(path, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        // Removes the CR of a CRLF line end, so Windows files parse the same.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = Trimmed(raw);
        // The header test runs on the trimmed line, so " [Main] " opens section "Main"; spaces
        // inside the brackets stay in the name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            file.sections_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // Lines before any section go to the preamble and are never treated as keys.
        std::vector<Line>& lines = file.sections_.empty() ? file.preamble_ : file.sections_.back().lines;
        const auto equals = raw.find('=');
        // The key is trimmed, but the value keeps everything after the first '=': "a = b=c" gives
        // key "a" and value " b=c".
        if (equals != std::string::npos && !file.sections_.empty() && line.front() != ';')
            lines.push_back({raw, Trimmed(raw.substr(0, equals)), raw.substr(equals + 1), true});
        else
            lines.push_back({raw, {}, {}, false});
    }
    return file;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const
{
    for (const Section& section : sections_)
        if (SameText(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const std::string& name)
{
    // One lookup serves both overloads; the cast only removes a const that this non-const object
    // never had.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> IniFile::Value(const std::string& section, const std::string& key) const
{
    if (const Section* found = FindSection(section))
        for (const Line& line : found->lines)
            if (line.isKey && SameText(line.key, key))
                return line.value;
    return std::nullopt;
}

void IniFile::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    Section* found = FindSection(section);
    if (!found) {
        sections_.push_back({section, {}});
        found = &sections_.back();
    }
    for (Line& line : found->lines) {
        if (line.isKey && SameText(line.key, key)) {
            line.value = value;
            return;
        }
    }
    // A new key has no raw text; Save writes it from its key and value.
    found->lines.push_back({{}, key, value, true});
}

bool IniFile::Save(const std::string& path) const
{
    std::string text;
    const auto append = [&text](const std::vector<Line>& lines) {
        for (const Line& line : lines)
            text += (line.isKey ? line.key + "=" + line.value : line.text) + "\n";
    };
    append(preamble_);
    for (const Section& section : sections_) {
        text += "[" + section.name + "]\n";
        append(section.lines);
    }
    // The temporary name carries the process id: "x.ini" in process 42 gives "x.ini.tmp42".
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The data is forced to disk before the rename, so the name never points at a file whose bytes
    // were not written.
    const bool flushed = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    const bool closed = std::fclose(out) == 0;
    // If any step fails, the temporary is removed and the file at path stays untouched.
    if (!(written && flushed && closed) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace morvek::app
