// Hostile names in the folder tree: tens of thousands of levels, or
// megabytes of separators, make at most FolderTree::kDeepestFolder levels of
// folders; deeper parts of a path name one folder.

#include <gtest/gtest.h>

#include "browse/FolderTree.h"
#include "formats/xarc/XArc.h"

namespace morvek {
namespace {

// Builds a catalogue of the given names in order; every entry gets the same size and offset, so
// only the names shape the tree.
TXArc CatalogueOf(std::initializer_list<std::string> names)
{
    TXArc archive;
    for (const std::string& name : names)
        AppendEntry(archive, name, 1, 0);
    return archive;
}

// Counts the parent steps from a folder up to index 0, so the root has depth 0 and each of its
// child folders depth 1.
std::size_t DepthOf(const FolderTree& tree, std::int32_t folder)
{
    std::size_t depth = 0;
    for (; folder > 0; folder = tree.Folder(folder).parent)
        ++depth;
    return depth;
}

std::size_t DeepestFolder(const FolderTree& tree)
{
    std::size_t deepest = 0;
    for (std::size_t folder = 0; folder < tree.Folders().size(); ++folder)
        deepest = std::max(deepest, DepthOf(tree, static_cast<std::int32_t>(folder)));
    return deepest;
}

// Repeats one level count times, so Levels(3) is "d\\d\\d\\" and a file name can be appended after
// it.
std::string Levels(int count, const std::string& level = "d\\")
{
    std::string name;
    for (int i = 0; i < count; ++i)
        name += level;
    return name;
}

TEST(DeepNames, AVeryDeepNameFoldsItsDeepestLevelsIntoOneFolder)
{
    const std::string deep = Levels(30000) + "file.txt";
    const TXArc archive = CatalogueOf({deep, "top\\a.txt"});
    const FolderTree tree = FolderTree::Build(archive);
    EXPECT_EQ(DeepestFolder(tree), FolderTree::kDeepestFolder);
    // FolderOf(0) is the folder holding entry 0, the deep file; it sits exactly at the cap, with
    // every level below it folded into its name.
    const std::int32_t folded = tree.FolderOf(0);
    EXPECT_EQ(DepthOf(tree, folded), FolderTree::kDeepestFolder);
    // It is named by the rest of the path, separators and all.
    EXPECT_EQ(tree.Name(archive, folded), Levels(30000 - static_cast<int>(FolderTree::kDeepestFolder) + 1)
                                              .substr(0, 2 * (30000 - FolderTree::kDeepestFolder) + 1));
    // The root still counts both entries, the folded one included.
    EXPECT_EQ(tree.Folder(0).totalEntries, 2);
    EXPECT_TRUE(tree.IsBelow(0, tree.FolderOf(0)));
}

TEST(DeepNames, MegabytesOfSeparatorsMakeAFewHundredFolders)
{
    // Eight MiB of backslashes before "x", and one MiB of slashes with no file name at all; both
    // kinds of separator make levels.
    const TXArc archive = CatalogueOf({std::string(8 << 20, '\\') + "x", std::string(1 << 20, '/')});
    const FolderTree tree = FolderTree::Build(archive);
    EXPECT_LE(tree.Folders().size(), 2 * FolderTree::kDeepestFolder);
    // The tree stays under one MiB even though the names hold nine.
    EXPECT_LE(tree.MemoryBytes(), std::size_t{1} << 20);
}

TEST(DeepNames, NamesUpToTheDeepestLevelKeepEveryFolder)
{
    // kDeepestFolder - 1 levels plus a file make exactly kDeepestFolder folders counting the root,
    // so nothing is folded.
    const std::string name = Levels(static_cast<int>(FolderTree::kDeepestFolder) - 1) + "f";
    const FolderTree tree = FolderTree::Build(CatalogueOf({name}));
    EXPECT_EQ(tree.Folders().size(), FolderTree::kDeepestFolder);
    EXPECT_EQ(DeepestFolder(tree), FolderTree::kDeepestFolder - 1);
}

}  // namespace
}  // namespace morvek
