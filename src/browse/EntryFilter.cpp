/*
 * Marks shown entries by name pattern, then narrows those marks to the chosen folder.
 */
#include "EntryFilter.h"

#include "NamePattern.h"

namespace morvek {

std::vector<std::uint8_t> EntryFilter::Shown(const TXArc& archive, const FolderTree& tree) const
{
    if (ShowsEveryEntry())
        return {};
    std::vector<std::uint8_t> shown = NamePattern(pattern).MarkMatches(archive);
    // The root with subfolders included keeps every match.
    if (folder == 0 && !directOnly)
        return shown;
    tree.KeepOnlyEntriesIn(archive, folder, directOnly, shown);
    return shown;
}

}  // namespace morvek
