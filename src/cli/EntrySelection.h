#pragma once
// Picking entries on the command line: by name, by pattern or by catalogue
// index, less those an --exclude pattern names. A name may be given with "/"
// between folders for the stored "\". A name holding "*" or "?" is a
// pattern in the filter's syntax, matched against whole names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/xarc/XArc.h"

namespace morvek::cli {

// Any number of entries (extract, list, check, convert, cat).
struct EntrySelection {
    std::vector<std::string> names;  // names and patterns
    std::vector<std::int32_t> indices;
    std::vector<std::string> excluded;  // patterns

    bool Empty() const { return names.empty() && indices.empty(); }
    // The chosen entries (every entry when none are named) in the order
    // given, names first, each once, without the excluded ones. A name or
    // pattern that finds no entry, or an unknown index, is reported and
    // leaves `complete` false.
    std::vector<std::int32_t> Resolve(const TXArc& archive, bool& complete) const;
};

// Adds the ENTRY... positional, the repeatable --index N and --exclude.
void AddEntryOptions(CLI::App& command, EntrySelection& selection);

// Whether any of the --exclude patterns matches the name.
bool IsExcluded(const std::vector<std::string>& excluded, std::string_view name);

// Adds the repeatable --exclude PATTERN.
void AddExcludeOption(CLI::App& command, std::vector<std::string>& excluded);

// Exactly one entry, by name (or a pattern matching one entry) or by index
// (text, render).
struct OneEntry {
    std::string name;
    std::optional<std::int32_t> index;

    bool Named() const { return !name.empty() || index; }

    // The entry's index, or nothing after a report.
    std::optional<std::int32_t> Resolve(const TXArc& archive) const;
    // The same as a selection, for commands that take every entry a pattern
    // matches (cat).
    EntrySelection AsSelection() const;
};

// Adds the ENTRY positional and --index N, one of which must be given,
// unless `looseFile` (the ARCHIVE argument) names a loose .xmg, .tm or .cir
// file: then neither may be.
void AddOneEntryOptions(CLI::App& command, OneEntry& entry, const std::string* looseFile = nullptr);

// Whether `path`, given as ARCHIVE, names a loose entry file (by its name's
// "Type": .xmg, .tm or .cir).
bool IsLooseEntryFile(const std::string& path);

}  // namespace morvek::cli
