#include "FolderTree.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "_MyFunc/TextCompare.h"

namespace morvek {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::size_t LastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

// Folder paths compare with "\" and "/" taken as the same byte.
char Unified(char c)
{
    return c == '/' ? '\\' : c;
}

struct PathHash {
    std::size_t operator()(std::string_view path) const
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (char c : path)
            hash = (hash ^ static_cast<unsigned char>(Unified(c))) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};

struct PathEqual {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Unified(x) == Unified(y); });
    }
};

}  // namespace

std::string_view FolderTree::Name(const TXArc& archive, std::int32_t folder) const
{
    const FolderNode& node = Folder(folder);
    return std::string_view(archive.Names).substr(node.nameBegin, node.nameEnd - node.nameBegin);
}

std::string FolderTree::Path(const TXArc& archive, std::int32_t folder) const
{
    std::vector<std::string_view> names;
    for (std::int32_t f = folder; f > 0; f = Folder(f).parent)
        names.push_back(Name(archive, f));
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path.append(path.empty() ? "" : "\\").append(*name);
    return path;
}

std::optional<std::int32_t> FolderTree::FolderWithPath(const TXArc& archive, std::string_view path) const
{
    for (std::size_t folder = 0; folder < folders_.size(); ++folder)
        if (PathEqual{}(Path(archive, static_cast<std::int32_t>(folder)), path))
            return static_cast<std::int32_t>(folder);
    return std::nullopt;
}

std::size_t FolderTree::MemoryBytes() const
{
    std::size_t bytes = entryFolder_.capacity() * sizeof(std::int32_t) + folders_.capacity() * sizeof(FolderNode);
    for (const FolderNode& node : folders_)
        bytes += node.children.capacity() * sizeof(std::int32_t);
    return bytes;
}

FolderTree FolderTree::Build(const TXArc& archive)
{
    const std::size_t count = archive.Entries.size();
    std::vector<FolderNode> folders(1);
    std::unordered_map<std::string_view, std::int32_t, PathHash, PathEqual> byPath;
    const std::string_view names = archive.Names;

    // Parents are made before their children, so a folder's number is
    // always above its parent's.
    const auto folderOfPath = [&](std::string_view path, auto& self) -> std::int32_t {
        const auto known = byPath.find(path);
        if (known != byPath.end())
            return known->second;
        const std::size_t separator = LastSeparator(path);
        const std::int32_t parent = separator == std::string_view::npos ? 0 : self(path.substr(0, separator), self);
        const std::size_t ownBegin = separator == std::string_view::npos ? 0 : separator + 1;
        FolderNode node;
        node.nameBegin = static_cast<std::uint32_t>(path.data() + ownBegin - names.data());
        node.nameEnd = static_cast<std::uint32_t>(path.data() + path.size() - names.data());
        node.parent = parent;
        const auto id = static_cast<std::int32_t>(folders.size());
        folders.push_back(std::move(node));
        byPath.emplace(path, id);
        return id;
    };

    FolderTree tree;
    tree.entryFolder_.resize(count);
    // Archives keep a folder's entries together: most entries have the
    // folder of the one before and need no lookup.
    std::string_view previousPath;
    std::int32_t previousFolder = 0;
    bool havePrevious = false;
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::string_view name = archive.FileName(entry);
        const std::size_t separator = LastSeparator(name);
        std::int32_t folder = 0;
        if (separator != std::string_view::npos) {
            const std::string_view path = name.substr(0, separator);
            if (havePrevious && PathEqual{}(path, previousPath)) {
                folder = previousFolder;
            } else {
                folder = folderOfPath(path, folderOfPath);
                previousPath = path;
                previousFolder = folder;
                havePrevious = true;
            }
        }
        tree.entryFolder_[entry] = folder;
        FolderNode& node = folders[static_cast<std::size_t>(folder)];
        ++node.directEntries;
        node.directBytes += std::max(0, archive.Entries[entry].Size);
    }
    byPath = {};

    // Totals: children come after their parents, so one backward pass adds
    // each folder into its parent after everything below it.
    for (FolderNode& node : folders) {
        node.totalEntries = node.directEntries;
        node.totalBytes = node.directBytes;
    }
    for (std::size_t folder = folders.size(); folder-- > 1;) {
        FolderNode& node = folders[folder];
        FolderNode& parent = folders[static_cast<std::size_t>(node.parent)];
        parent.totalEntries += node.totalEntries;
        parent.totalBytes += node.totalBytes;
        parent.children.push_back(static_cast<std::int32_t>(folder));
    }
    const auto nameOf = [&](std::int32_t folder) {
        const FolderNode& node = folders[static_cast<std::size_t>(folder)];
        return names.substr(node.nameBegin, node.nameEnd - node.nameBegin);
    };
    for (FolderNode& node : folders)
        std::sort(node.children.begin(), node.children.end(), [&](std::int32_t a, std::int32_t b) {
            const int order = CompareText(nameOf(a), nameOf(b));
            return order != 0 ? order < 0 : nameOf(a) < nameOf(b);
        });

    // Number the folders in display order.
    std::vector<std::int32_t> newNumber(folders.size());
    std::vector<std::int32_t> order;
    order.reserve(folders.size());
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const std::int32_t folder = pending.back();
        pending.pop_back();
        newNumber[static_cast<std::size_t>(folder)] = static_cast<std::int32_t>(order.size());
        order.push_back(folder);
        const std::vector<std::int32_t>& children = folders[static_cast<std::size_t>(folder)].children;
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    tree.folders_.resize(folders.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        FolderNode node = std::move(folders[static_cast<std::size_t>(order[position])]);
        if (node.parent >= 0)
            node.parent = newNumber[static_cast<std::size_t>(node.parent)];
        for (std::int32_t& child : node.children)
            child = newNumber[static_cast<std::size_t>(child)];
        tree.folders_[position] = std::move(node);
    }
    for (const FolderNode& node : tree.folders_)
        for (std::size_t row = 0; row < node.children.size(); ++row)
            tree.folders_[static_cast<std::size_t>(node.children[row])].row = static_cast<std::int32_t>(row);
    for (std::size_t folder = tree.folders_.size(); folder-- > 0;) {
        FolderNode& node = tree.folders_[folder];
        node.lastBelow = node.children.empty() ? static_cast<std::int32_t>(folder)
                                               : tree.folders_[static_cast<std::size_t>(node.children.back())].lastBelow;
    }
    for (std::int32_t& folder : tree.entryFolder_)
        folder = newNumber[static_cast<std::size_t>(folder)];
    return tree;
}

}  // namespace morvek
