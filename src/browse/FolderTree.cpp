#include "FolderTree.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>

#include "FolderSpellings.h"
#include "_MyFunc/TextCompare.h"
#include "_MyFunc/UsableCores.h"
#include "formats/xarc/EntryNames.h"

namespace morvek {

namespace {

constexpr std::size_t kEntriesWorthASecondThread = 1 << 18;

// Folder paths compare with "\" and "/" taken as the same byte.
char Unified(char c)
{
    return c == '/' ? '\\' : c;
}

bool SamePath(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Unified(x) == Unified(y); });
}

constexpr std::uint64_t kEmptyPathHash = 14695981039346656037ull;

std::uint64_t HashOnePathByteMore(std::uint64_t hash, char c)
{
    return (hash ^ static_cast<unsigned char>(Unified(c))) * 1099511628211ull;
}

// Entries are read a batch at a time, so that a batch's names are still in
// the cache when their paths are looked up after the separator search.
constexpr std::size_t kBatchEntries = 4096;

std::size_t BatchCount(std::size_t entries)
{
    return (entries + kBatchEntries - 1) / kBatchEntries;
}

// A big catalogue is read on two threads, each taking the next batch when
// it is free: on a busy machine one of them may take all. What each entry's
// folder is stands alone, and only the few distinct spellings meet
// afterwards.
std::size_t ThreadsFor(std::size_t entries)
{
    return entries < kEntriesWorthASecondThread || UsableCores() < 2 ? 1 : 2;
}

template <typename Work> void ShareBatches(std::size_t batches, std::size_t threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    const auto take = [&](std::size_t thread) {
        for (std::size_t batch; (batch = next.fetch_add(1, std::memory_order_relaxed)) < batches;)
            work(thread, batch, batch * kBatchEntries);
    };
    std::vector<std::jthread> others;
    for (std::size_t thread = 1; thread < threads; ++thread)
        others.emplace_back(take, thread);
    take(0);
}

// Makes the folders as their paths come: parents before their children,
// so a folder's number is always above its parent's. A path is looked up
// from its whole length upwards until a folder is known, and the folders
// below that are made on the way down. The hashes of all the path's folders
// come from one pass over it, so even a hostile path of a million levels
// costs its length, not its length for every level.
class FolderFinder {
public:
    explicit FolderFinder(std::string_view names) : names_(names) {}

    std::int32_t FolderOf(const FolderSpelling& spelling)
    {
        const std::string_view path = names_.substr(spelling.begin, spelling.size);
        TakeLevels(path);
        std::size_t known = levels_.size();
        std::int32_t folder = 0;
        for (; known > 0; --known) {
            const auto found = byPath_.find(KeyOf(path, levels_[known - 1]));
            if (found != byPath_.end()) {
                folder = found->second;
                break;
            }
        }
        for (std::size_t level = known; level < levels_.size(); ++level) {
            const std::size_t ownBegin = level == 0 ? 0 : levels_[level - 1].end + 1;
            FolderNode node;
            node.nameBegin = static_cast<std::uint32_t>(spelling.begin + ownBegin);
            node.nameEnd = static_cast<std::uint32_t>(spelling.begin + levels_[level].end);
            node.parent = folder;
            folder = static_cast<std::int32_t>(folders.size());
            folders.push_back(std::move(node));
            byPath_.emplace(KeyOf(path, levels_[level]), folder);
        }
        return folder;
    }

    std::vector<FolderNode> folders = std::vector<FolderNode>(1);

private:
    struct Level {
        std::size_t end;  // of the path up to this folder
        std::uint64_t hash;
    };
    struct PathKey {
        std::string_view path;
        std::uint64_t hash;
    };
    struct KeyHash {
        std::size_t operator()(const PathKey& key) const { return static_cast<std::size_t>(key.hash); }
    };
    struct KeyEqual {
        bool operator()(const PathKey& a, const PathKey& b) const
        {
            return a.hash == b.hash && SamePath(a.path, b.path);
        }
    };

    static PathKey KeyOf(std::string_view path, const Level& level) { return {path.substr(0, level.end), level.hash}; }

    // The path's folders; past the deepest, the whole rest of the path is
    // the last folder's name.
    void TakeLevels(std::string_view path)
    {
        levels_.clear();
        std::uint64_t hash = kEmptyPathHash;
        for (std::size_t at = 0; at < path.size(); ++at) {
            if (IsPathSeparator(path[at]) && levels_.size() + 1 < FolderTree::kDeepestFolder)
                levels_.push_back({at, hash});
            hash = HashOnePathByteMore(hash, path[at]);
        }
        levels_.push_back({path.size(), hash});
    }

    std::string_view names_;
    std::vector<Level> levels_;
    std::unordered_map<PathKey, std::int32_t, KeyHash, KeyEqual> byPath_;
};

struct SpellingsRead {
    std::vector<FolderSpellingReader> readers;
    std::vector<std::uint8_t> readerOfBatch;
};

// Each entry's spelling goes to spellingOf[entry]; with no place for them,
// each thread notes one batch's at a time.
SpellingsRead ReadSpellings(const TXArc& archive, std::int32_t* spellingOf)
{
    const std::size_t count = archive.Entries.size();
    SpellingsRead read;
    for (std::size_t thread = 0; thread < ThreadsFor(count); ++thread)
        read.readers.emplace_back(archive);
    read.readerOfBatch.resize(BatchCount(count));
    std::vector<std::vector<std::int32_t>> batchSpellings(spellingOf ? 0 : read.readers.size(),
                                                          std::vector<std::int32_t>(kBatchEntries));
    ShareBatches(read.readerOfBatch.size(), read.readers.size(),
                 [&](std::size_t reader, std::size_t batch, std::size_t first) {
                     std::int32_t* const into = spellingOf ? spellingOf + first : batchSpellings[reader].data();
                     read.readers[reader].Read(first, std::min(count, first + kBatchEntries), into);
                     read.readerOfBatch[batch] = static_cast<std::uint8_t>(reader);
                 });
    return read;
}

// The folders of every spelling with their own entries, numbered as they
// come; folderOfSpelling[reader][number] tells each spelling's folder.
std::vector<FolderNode> MakeFolders(const TXArc& archive, const std::vector<FolderSpellingReader>& readers,
                                    std::vector<std::vector<std::int32_t>>& folderOfSpelling)
{
    FolderFinder finder(archive.Names);
    folderOfSpelling.assign(readers.size(), {});
    for (std::size_t reader = 0; reader < readers.size(); ++reader) {
        const std::vector<FolderSpelling>& spellings = readers[reader].Spellings();
        for (std::size_t number = 0; number < spellings.size(); ++number) {
            const std::int32_t folder = number == 0 ? 0 : finder.FolderOf(spellings[number]);
            folderOfSpelling[reader].push_back(folder);
            FolderNode& node = finder.folders[static_cast<std::size_t>(folder)];
            node.directEntries += spellings[number].entries;
            node.directBytes += spellings[number].bytes;
        }
    }
    return std::move(finder.folders);
}

// Children come after their parents, so one backward pass adds each folder
// into its parent after everything below it.
void AddTotalsAndChildren(std::vector<FolderNode>& folders)
{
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
}

void SortChildren(std::vector<FolderNode>& folders, std::string_view names)
{
    const auto nameOf = [&](std::int32_t folder) {
        const FolderNode& node = folders[static_cast<std::size_t>(folder)];
        return names.substr(node.nameBegin, node.nameEnd - node.nameBegin);
    };
    for (FolderNode& node : folders)
        std::sort(node.children.begin(), node.children.end(), [&](std::int32_t a, std::int32_t b) {
            const int order = CompareText(nameOf(a), nameOf(b));
            return order != 0 ? order < 0 : nameOf(a) < nameOf(b);
        });
}

// Each folder's number in display order: a folder before its subfolders.
std::vector<std::int32_t> DisplayNumbers(const std::vector<FolderNode>& folders)
{
    std::vector<std::int32_t> number(folders.size());
    std::int32_t next = 0;
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const std::int32_t folder = pending.back();
        pending.pop_back();
        number[static_cast<std::size_t>(folder)] = next++;
        const std::vector<std::int32_t>& children = folders[static_cast<std::size_t>(folder)].children;
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return number;
}

std::vector<FolderNode> InDisplayOrder(std::vector<FolderNode> folders, const std::vector<std::int32_t>& number)
{
    std::vector<FolderNode> shown(folders.size());
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        FolderNode node = std::move(folders[folder]);
        if (node.parent >= 0)
            node.parent = number[static_cast<std::size_t>(node.parent)];
        for (std::int32_t& child : node.children)
            child = number[static_cast<std::size_t>(child)];
        shown[static_cast<std::size_t>(number[folder])] = std::move(node);
    }
    for (const FolderNode& node : shown)
        for (std::size_t row = 0; row < node.children.size(); ++row)
            shown[static_cast<std::size_t>(node.children[row])].row = static_cast<std::int32_t>(row);
    for (std::size_t folder = shown.size(); folder-- > 0;) {
        FolderNode& node = shown[folder];
        node.lastBelow = node.children.empty() ? static_cast<std::int32_t>(folder)
                                               : shown[static_cast<std::size_t>(node.children.back())].lastBelow;
    }
    return shown;
}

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
    // A separator between every two names, also after a folder without one.
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path.append(name == names.rbegin() ? "" : "\\").append(*name);
    return path;
}

std::optional<std::int32_t> FolderTree::FolderWithPath(const TXArc& archive, std::string_view path) const
{
    return path.empty() ? 0 : FolderAlong(archive, path);
}

std::optional<std::int32_t> FolderTree::FolderAlong(const TXArc& archive, std::string_view path) const
{
    std::int32_t folder = 0;
    const std::vector<std::string_view> parts = EntryNameParts(path);
    for (std::size_t level = 0; level < parts.size(); ++level) {
        // The deepest folder is named by the whole rest of the path.
        const std::string_view name = level + 1 < kDeepestFolder
                                          ? parts[level]
                                          : path.substr(static_cast<std::size_t>(parts[level].data() - path.data()));
        const std::vector<std::int32_t>& children = Folder(folder).children;
        const auto child = std::find_if(children.begin(), children.end(), [&](std::int32_t candidate) {
            return SamePath(Name(archive, candidate), name);
        });
        if (child == children.end())
            return std::nullopt;
        folder = *child;
        if (level + 1 == kDeepestFolder)
            break;
    }
    return folder;
}

std::size_t FolderTree::MemoryBytes() const
{
    std::size_t bytes = entryFolder_.capacity() * sizeof(std::int32_t) + folders_.capacity() * sizeof(FolderNode);
    for (const FolderNode& node : folders_)
        bytes += node.children.capacity() * sizeof(std::int32_t);
    return bytes;
}

FolderTree FolderTree::Build(const TXArc& archive, EntryFolders entryFolders)
{
    FolderTree tree;
    const std::size_t count = archive.Entries.size();
    const bool kept = entryFolders == EntryFolders::Kept;
    if (kept)
        tree.entryFolder_.resize(count);
    SpellingsRead read = ReadSpellings(archive, kept ? tree.entryFolder_.data() : nullptr);
    std::vector<std::vector<std::int32_t>> folderOfSpelling;
    std::vector<FolderNode> folders = MakeFolders(archive, read.readers, folderOfSpelling);
    AddTotalsAndChildren(folders);
    SortChildren(folders, archive.Names);
    const std::vector<std::int32_t> newNumber = DisplayNumbers(folders);
    tree.folders_ = InDisplayOrder(std::move(folders), newNumber);
    if (!kept)
        return tree;

    for (std::vector<std::int32_t>& numbers : folderOfSpelling)
        for (std::int32_t& folder : numbers)
            folder = newNumber[static_cast<std::size_t>(folder)];
    ShareBatches(read.readerOfBatch.size(), read.readers.size(),
                 [&](std::size_t, std::size_t batch, std::size_t first) {
                     const std::vector<std::int32_t>& numbers = folderOfSpelling[read.readerOfBatch[batch]];
                     for (std::size_t entry = first; entry < std::min(count, first + kBatchEntries); ++entry)
                         tree.entryFolder_[entry] = numbers[static_cast<std::size_t>(tree.entryFolder_[entry])];
                 });
    return tree;
}

std::size_t FolderTree::Depth(std::int32_t folder) const
{
    std::size_t depth = 0;
    for (; folder > 0; folder = Folder(folder).parent)
        ++depth;
    return depth;
}

std::int32_t FolderTree::FolderOfEntry(const TXArc& archive, std::int32_t entry) const
{
    if (!entryFolder_.empty())
        return FolderOf(entry);
    // The part of the name before its last separator names the folder, an
    // empty part the folder without a name; no separator, the root.
    const std::string_view name = archive.FileName(static_cast<std::size_t>(entry));
    const std::size_t lastSeparator = name.find_last_of("\\/");
    if (lastSeparator == std::string_view::npos)
        return 0;
    return FolderAlong(archive, name.substr(0, lastSeparator)).value_or(0);
}

void FolderTree::KeepOnlyEntriesIn(const TXArc& archive, std::int32_t folder, bool directOnly,
                                   std::vector<std::uint8_t>& marks) const
{
    const std::size_t count = std::min(marks.size(), archive.Entries.size());
    if (!entryFolder_.empty()) {
        for (std::size_t entry = 0; entry < count; ++entry) {
            const auto index = static_cast<std::int32_t>(entry);
            marks[entry] &= static_cast<std::uint8_t>(directOnly ? FolderOf(index) == folder : IsBelow(index, folder));
        }
        return;
    }
    // An entry is right in the folder when its name is the folder's path, a
    // separator and no other separator; below it when its name starts with
    // the path and a separator (the deepest folders have none below them).
    // The root's path is empty: its own entries are the names without one.
    if (folder == 0 && !directOnly)
        return;
    const std::string path = Path(archive, folder);
    const std::size_t depth = Depth(folder);
    const bool onlyRightIn = directOnly || depth == kDeepestFolder;
    for (std::size_t entry = 0; entry < count; ++entry) {
        if (!marks[entry])
            continue;
        const std::string_view name = archive.FileName(entry);
        bool in;
        if (depth == 0)
            in = name.find_first_of("\\/") == std::string_view::npos;
        else
            in = name.size() > path.size() && IsPathSeparator(name[path.size()]) &&
                 SamePath(name.substr(0, path.size()), path) &&
                 (!onlyRightIn || name.find_first_of("\\/", path.size() + 1) == std::string_view::npos);
        marks[entry] = static_cast<std::uint8_t>(in);
    }
}

}  // namespace morvek
