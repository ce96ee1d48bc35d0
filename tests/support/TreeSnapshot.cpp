/*
 * SnapshotTree walks the folder recursively and keys each entry by its full path string, leaving
 * the root itself out. WithoutFolder then drops one subtree, so tests can compare the rest.
 */
#include "TreeSnapshot.h"

#include "TempDir.h"

namespace morvek::testing {

namespace fs = std::filesystem;

TreeSnapshot SnapshotTree(const fs::path& root)
{
    TreeSnapshot tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status describes the link itself, so a link is recorded rather than followed.
        const fs::file_status status = entry.symlink_status();
        std::string& what = tree[entry.path().string()];
        if (fs::is_symlink(status))
            what = "link -> " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            what = "folder";
        else if (fs::is_regular_file(status))
            what = "file: " + ReadFile(entry.path().string());
        else
            what = "other";
    }
    return tree;
}

TreeSnapshot WithoutFolder(TreeSnapshot snapshot, const fs::path& folder)
{
    const std::string prefix = folder.string();
    std::erase_if(snapshot,
                  [&](const auto& item) { return item.first == prefix || item.first.rfind(prefix + "/", 0) == 0; });
    return snapshot;
}

}  // namespace morvek::testing
