#pragma once
// Everything below a folder, for tests that must show a run changed nothing
// it should not: each path with what it is (folder, link and its target,
// file and its bytes, other).

#include <filesystem>
#include <map>
#include <string>

namespace morvek::testing {

using TreeSnapshot = std::map<std::string, std::string>;

TreeSnapshot SnapshotTree(const std::filesystem::path& root);

// The snapshot without the paths at or below `folder`.
TreeSnapshot WithoutFolder(TreeSnapshot snapshot, const std::filesystem::path& folder);

}  // namespace morvek::testing
