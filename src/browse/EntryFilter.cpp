#include "EntryFilter.h"

#include "NamePattern.h"

namespace morvek {

std::vector<std::uint8_t> EntryFilter::Shown(const TXArc& archive, const FolderTree& tree) const
{
    if (ShowsEveryEntry())
        return {};
    std::vector<std::uint8_t> shown = NamePattern(pattern).MarkMatches(archive);
    if (folder == 0 && !directOnly)
        return shown;
    const FolderNode& chosen = tree.Folder(folder);
    for (std::size_t entry = 0; entry < shown.size(); ++entry) {
        const std::int32_t own = tree.FolderOf(static_cast<std::int32_t>(entry));
        const bool inFolder = directOnly ? own == folder : own >= folder && own <= chosen.lastBelow;
        shown[entry] &= static_cast<std::uint8_t>(inFolder);
    }
    return shown;
}

}  // namespace morvek
