#pragma once
// Which entries the list shows: those whose names match the filter pattern
// and that lie in the chosen folder (below it, or right in it).

#include <cstdint>
#include <string>
#include <vector>

#include "FolderTree.h"
#include "formats/xarc/XArc.h"

namespace morvek {

struct EntryFilter {
    std::string pattern;
    std::int32_t folder = 0;  // the root shows every entry
    bool directOnly = false;  // only the folder's own entries, none below it

    bool ShowsEveryEntry() const { return pattern.empty() && folder == 0 && !directOnly; }
    // One byte per entry, 1 where it shows; empty when every entry shows.
    std::vector<std::uint8_t> Shown(const TXArc& archive, const FolderTree& tree) const;
};

}  // namespace morvek
