#pragma once
// The folders of an archive, read from its entry names ("\" and "/" both end
// a folder's name): each folder with its entry counts and total sizes. The
// folders are numbered in display order (a folder before its subfolders,
// brothers by name), so the folders below one form one run of numbers and
// "is this entry below that folder" is two comparisons. Per entry the tree
// keeps at most the number of the entry's folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xarc/XArc.h"

namespace morvek {

struct FolderNode {
    std::uint32_t nameBegin = 0;  // the folder's own name, inside TXArc::Names
    std::uint32_t nameEnd = 0;
    std::int32_t parent = -1;        // -1 for the root
    std::int32_t row = 0;            // its place among its parent's children
    std::int32_t lastBelow = 0;      // the last folder number below this one (itself when none)
    std::int32_t directEntries = 0;  // entries right in this folder
    std::int32_t totalEntries = 0;   // entries in it and every folder below
    std::int64_t directBytes = 0;
    std::int64_t totalBytes = 0;         // negative sizes of damaged entries count as 0
    std::vector<std::int32_t> children;  // in display order
};

class FolderTree {
public:
    // Folders below this depth are not made: the rest of a deeper path names
    // one folder at this depth, so that a hostile name of a million levels
    // makes a few hundred folders, and views that walk the tree stay shallow.
    static constexpr std::size_t kDeepestFolder = 256;

    // What the tree keeps per entry: the number of its folder (4 bytes an
    // entry), for those that ask an entry's folder all the time; or nothing,
    // and the folders' entries are found from their names when asked for.
    enum class EntryFolders { Kept, FromNames };

    // Folder 0 is the root: it holds every entry.
    static FolderTree Build(const TXArc& archive, EntryFolders entryFolders = EntryFolders::Kept);

    const std::vector<FolderNode>& Folders() const { return folders_; }
    const FolderNode& Folder(std::int32_t folder) const { return folders_[static_cast<std::size_t>(folder)]; }
    std::string_view Name(const TXArc& archive, std::int32_t folder) const;
    // The folder's path from the root, its names joined by "\"; empty for the root.
    std::string Path(const TXArc& archive, std::int32_t folder) const;
    // The folder with this path ("\" and "/" alike), if the tree has one.
    std::optional<std::int32_t> FolderWithPath(const TXArc& archive, std::string_view path) const;
    // The entry's folder, with the entry folders kept.
    std::int32_t FolderOf(std::int32_t entry) const { return entryFolder_[static_cast<std::size_t>(entry)]; }
    bool IsBelow(std::int32_t entry, std::int32_t folder) const
    {
        const std::int32_t own = FolderOf(entry);
        return own >= folder && own <= Folder(folder).lastBelow;
    }
    // The entry's folder, kept or not.
    std::int32_t FolderOfEntry(const TXArc& archive, std::int32_t entry) const;
    // Clears the marks (one per entry) of the entries outside `folder`: those
    // not below it, or with `directOnly` those not right in it.
    void KeepOnlyEntriesIn(const TXArc& archive, std::int32_t folder, bool directOnly,
                           std::vector<std::uint8_t>& marks) const;

    // The bytes the tree holds: its share of the browser's memory.
    std::size_t MemoryBytes() const;

private:
    std::size_t Depth(std::int32_t folder) const;
    // Down from the root by the path's names, one folder at each separator
    // as Build makes them, the deepest named by the rest.
    std::optional<std::int32_t> FolderAlong(const TXArc& archive, std::string_view path) const;

    std::vector<FolderNode> folders_;
    std::vector<std::int32_t> entryFolder_;  // empty unless kept
};

}  // namespace morvek
