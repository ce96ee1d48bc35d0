#pragma once
// Picking entries by name or by catalogue index on the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/xarc/XArc.h"

namespace morvek::cli {

// Any number of entries (extract).
struct EntrySelection {
    std::vector<std::string> names;
    std::vector<std::int32_t> indices;

    bool Empty() const { return names.empty() && indices.empty(); }
    // The chosen entries in the order given, names first; an unknown name or
    // index is reported and leaves `complete` false.
    std::vector<std::int32_t> Resolve(const TXArc& archive, bool& complete) const;
};

// Adds the ENTRY... positional and the repeatable --index N.
void AddEntryOptions(CLI::App& command, EntrySelection& selection);

// Exactly one entry, by name or by index (text, render, cat).
struct OneEntry {
    std::string name;
    std::optional<std::int32_t> index;

    // The entry's index, or nothing after a report.
    std::optional<std::int32_t> Resolve(const TXArc& archive) const;
};

// Adds the ENTRY positional and --index N, one of which must be given.
void AddOneEntryOptions(CLI::App& command, OneEntry& entry);

}  // namespace morvek::cli
