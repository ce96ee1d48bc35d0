#pragma once
// Picking entries by name or by catalogue index on the command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/xarc/XArc.h"

namespace morvek::cli {

struct EntrySelection {
    std::vector<std::string> names;
    std::vector<std::int32_t> indices;

    bool Empty() const { return names.empty() && indices.empty(); }
    // The chosen entries in the order given, names first; an unknown name or
    // index is reported and leaves `complete` false.
    std::vector<std::int32_t> Resolve(const TXArc& archive, bool& complete) const;
    // Exactly one entry, or nothing after a report.
    std::optional<std::int32_t> ResolveOne(const TXArc& archive) const;
};

// Adds the ENTRY... positional and the repeatable --index N.
void AddEntryOptions(CLI::App& command, EntrySelection& selection, bool required);

}  // namespace morvek::cli
