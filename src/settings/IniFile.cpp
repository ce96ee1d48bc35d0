/*
 * Reads a small settings file into lines before any section and named sections of lines, finds and
 * sets values by section and key with SameText, and writes the whole back. Each line keeps its raw
 * text, so comments and unknown lines return as they were; only key lines are rebuilt. Load marks
 * a refused file as not savable, and Save then returns false without touching it. A missing file
 * reads as empty and savable.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

// Spaces and tabs only; an empty or all-blank string gives "". Example: " \tx y " gives "x y".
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
    // Opening a pipe would wait for a writer, and a device may never end:
    // only a regular file is read, and anything else is left alone.
    const FileHandle in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // When open fails this is skipped, the read loop never runs, and an empty file is parsed.
    if (in.IsOpen() && (::fstat(in.Fd(), &info) != 0 || !S_ISREG(info.st_mode))) {
        IniFile ignored;
        ignored.savable_ = false;
        return ignored;
    }
    // One byte beyond the limit is read so that an oversized file shows as got > kLargestFile,
    // with no need to trust a size from fstat.
    std::string text(kLargestFile + 1, '\0');
    std::size_t got = 0;
    while (in.IsOpen() && got < text.size()) {
        const ssize_t n = ::read(in.Fd(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of file; any other error ends reading, and what was read so far is parsed.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (text.size() > kLargestFile) {
        std::fprintf(
            stderr,
            "morvek-extractor: the settings file %s is larger than %ju bytes; it is ignored and left as it is\n",
            path.c_str(), kLargestFile);
        IniFile ignored;
        ignored.savable_ = false;
        return ignored;
    }
    return Parse(text);
}

IniFile IniFile::Parse(std::string_view text)
{
    IniFile file;
    std::size_t start = 0;
    while (start < text.size()) {
        // For a last line without "\n", npos is clamped to the end and start passes it, ending the
        // loop; "a\n" gives one line, not a trailing empty one.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string raw(text.substr(start, end - start));
        start = end + 1;
        // Every CR before the line end goes: one left behind would be read
        // as part of the line now, and once written back as the line end.
        while (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = Trimmed(raw);
        // "[]" opens a section whose name is empty.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            file.sections_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // Lines before the first section can never be keys, since the check below needs a section.
        std::vector<Line>& lines = file.sections_.empty() ? file.preamble_ : file.sections_.back().lines;
        const auto equals = raw.find('=');
        // A trimmed line starting with ";" stays a comment even with "=". The key is trimmed, the
        // value is everything after the first "=": "a = b=c" gives key "a", value " b=c".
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
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> IniFile::Value(const std::string& section, const std::string& key) const
{
    // Only the first section and the first key of that name are consulted; later duplicates are
    // never read or changed.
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
    // Text is left empty because key lines are written from key and value.
    found->lines.push_back({{}, key, value, true});
}

std::string IniFile::Text() const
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
    return text;
}

bool IniFile::Save(const std::string& path) const
{
    if (!savable_)
        return false;
    const std::filesystem::path target = LinkTarget(path);
    // A bare file name is placed in the current folder.
    const std::string folderName = target.parent_path().empty() ? "." : target.parent_path().string();
    const FileHandle folder = OpenFolder(folderName);
    if (!folder.IsOpen() || !target.has_filename())
        return false;
    // A device, a pipe or a folder there is not a settings file: putting a
    // file in its place would take it away from whoever uses it.
    const NodeKind there = NodeAt(folder.Fd(), target.filename().string()).kind;
    if (there != NodeKind::Absent && there != NodeKind::RegularFile)
        return false;
    AtomicFile file(folder.Fd(), target.filename().string());
    if (file.Open() != 0)
        return false;
    const std::string text = Text();
    // Short writes continue from where they stopped; a write of zero counts as failure so the loop
    // cannot spin.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(file.Fd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // Commit is tried only after fsync succeeds.
    return ::fsync(file.Fd()) == 0 && file.Commit() == 0;
}

}  // namespace morvek
