/*
 * Builds the read-only tree a mount serves: optional outer folders leading to each archive, each
 * archive's folders and entries, and PNG pictures drawn from entries that hold them. Every node is
 * a number. Outer folders come first, then each archive's folders and entries in one contiguous
 * run, and pictures sit in a separate range marked by kPictureNodes; Locate maps a number back to
 * what it names. Build opens every archive and fixes the numbering, while an archive folder's
 * listing is made on first use and kept. Entry reads go straight to the archive file and are
 * checked against the identity recorded at Build, and pictures are encoded on first need and kept
 * in a byte-limited cache.
 */
#include "MountTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "_MyFunc/Errors.h"
#include "_MyFunc/SafeFiles.h"
#include "browse/FolderTree.h"
#include "formats/DecodeEntry.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/EntryNames.h"

namespace morvek::mount {

namespace {

// Pictures are numbered apart from the archives' nodes.
constexpr NodeId kPictureNodes = NodeId(1) << 62;

// The facts that identify the archive as the same file. A change in any one of them, modification
// time to the nanosecond included, counts as a different file.
struct ArchiveIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

ArchiveIdentity IdentityOf(const struct stat& facts)
{
    return {facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
}

bool SameIdentity(const ArchiveIdentity& a, const ArchiveIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// Returns the part after the last separator, or the whole name when there is none. For
// "a/b/c.txt", rend − separator is 4, giving "c.txt".
std::string_view LastNamePart(std::string_view name)
{
    const auto separator = std::find_if(name.rbegin(), name.rend(), IsPathSeparator);
    return name.substr(static_cast<std::size_t>(name.rend() - separator));
}

bool NeedsEscape(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // '%' is escaped too, so an escaped byte cannot be confused with a percent sign that was in
    // the name.
    return byte < 0x20 || byte == 0x7F || c == '%' || IsPathSeparator(c);
}

void AppendEscaped(std::string& to, char c)
{
    // Each byte becomes '%' followed by two upper-case hex digits: a tab (0x09) gives "%09" and
    // '%' gives "%25".
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    to += '%';
    to += kHex[byte >> 4];
    to += kHex[byte & 15];
}

// A folder's names in a fixed order, found by name. The names point into
// the catalogue or into madeNames, which never move.
struct Listing {
    std::vector<ListedNode> nodes;
    // The keys are views, so they must point into storage that outlives the map. That is why made
    // names are kept in madeNames.
    std::unordered_map<std::string_view, NodeId> byName;
    // A deque, so adding a name never moves the names already added, and the views into them stay
    // valid.
    std::deque<std::string> madeNames;
};

// Fills a listing: names as given first, then the names already taken
// with the first free "~N" appended.
class ListingBuilder {
public:
    explicit ListingBuilder(Listing& listing) : listing_(listing) {}

    // A name that is already taken is set aside rather than renamed at once, so every plain name
    // is placed before any "~N" name is chosen.
    void Add(std::string_view name, NodeId node, NodeKind kind)
    {
        if (!Put({name, node, kind}))
            clashes_.push_back({name, node, kind});
    }

    void AddMade(std::string name, NodeId node, NodeKind kind)
    {
        // The string is stored in madeNames first; the listing keeps only a view of it.
        Add(listing_.madeNames.emplace_back(std::move(name)), node, kind);
    }

    // Call once, after every Add. Clashing names get "~2", "~3" and so on, skipping names already
    // taken. Two more "a" after "a" and "a~2" become "a~3" and "a~4".
    void Finish()
    {
        std::unordered_map<std::string_view, int> nextSuffix;
        for (const ListedNode& clash : clashes_) {
            int& suffix = nextSuffix.try_emplace(clash.name, 2).first->second;
            std::string name;
            do
                name = std::string(clash.name) + "~" + std::to_string(suffix++);
            while (listing_.byName.contains(name));
            Put({listing_.madeNames.emplace_back(std::move(name)), clash.node, clash.kind});
        }
    }

private:
    bool Put(const ListedNode& listed)
    {
        // emplace fails on a duplicate name, so the first node given a name keeps it.
        if (!listing_.byName.emplace(listed.name, listed.node).second)
            return false;
        listing_.nodes.push_back(listed);
        return true;
    }

    Listing& listing_;
    std::vector<ListedNode> clashes_;
};

// Which entries and folders of an archive are shown where, worked out when
// the archive is first listed.
struct ArchiveIndex {
    std::vector<std::int32_t> entriesFrom;     // per folder and one more: its run in byFolder
    std::unique_ptr<std::int32_t[]> byFolder;  // the entries extraction accepts, by folder
    std::vector<std::uint8_t> shown;           // per folder: an accepted entry is in it or below
    std::vector<std::int32_t> refused;         // entries shown escaped at the top
};

struct MountedArchive {
    std::string place;  // below the mount
    std::string path;
    FileHandle file;
    ArchiveIdentity identity;
    TXArc catalogue;
    FolderTree folders;
    NodeId first = 0;  // the node of folder 0; the entries' nodes follow the folders'
    // Lets BuildIndex run once per archive, on the first listing of any of its folders, even when
    // several threads list at once.
    std::once_flag indexOnce;
    ArchiveIndex index;

    std::int64_t FolderCount() const { return static_cast<std::int64_t>(folders.Folders().size()); }
    NodeId FolderNode(std::int32_t folder) const { return first + static_cast<NodeId>(folder); }
    // Folder f is node first + f, and entry e is node first + folder count + e. With 3 folders and
    // 10 entries starting at node 5, entry 0 is node 8 and End is 18, the next archive's first
    // node.
    NodeId EntryNode(std::int32_t entry) const { return first + static_cast<NodeId>(FolderCount() + entry); }
    NodeId End() const { return EntryNode(catalogue.Count()); }

    // Stats by path rather than by the open descriptor. A file replaced at the same path counts as
    // changed, and so does the same file grown or touched.
    bool StillTheSameFile() const
    {
        struct stat now {};
        return ::stat(path.c_str(), &now) == 0 && SameIdentity(IdentityOf(now), identity);
    }
};

// Whether each folder's path is one extraction accepts, and how long it is
// in the names of its entries: the folders are checked once, so each entry
// needs only its own last part checked.
struct FolderPaths {
    std::vector<std::uint8_t> usable;
    std::vector<std::size_t> length;
};

// Folder 0 is the top, usable and of length 0. A folder directly under the top adds no separator,
// so "docs" has length 4 and "docs/img" has 4 + 1 + 3 = 8. Each parent has a lower number than its
// children, so it is filled in before them.
FolderPaths CheckFolderPaths(const MountedArchive& archive)
{
    const std::size_t folders = archive.folders.Folders().size();
    FolderPaths paths{std::vector<std::uint8_t>(folders, 1), std::vector<std::size_t>(folders, 0)};
    for (std::size_t folder = 1; folder < folders; ++folder) {
        const auto number = static_cast<std::int32_t>(folder);
        const auto parent = static_cast<std::size_t>(archive.folders.Folder(number).parent);
        const std::string_view name = archive.folders.Name(archive.catalogue, number);
        paths.usable[folder] = paths.usable[parent] && IsUsableNamePart(name) && (parent != 0 || !HasDrivePrefix(name));
        paths.length[folder] = paths.length[parent] + (parent == 0 ? 0 : 1) + name.size();
    }
    return paths;
}

// An entry's name is its folder's path, a separator, then its last part. paths.length skips the
// path and the separator, so only the last part is checked here.
bool IsAccepted(const MountedArchive& archive, const FolderPaths& paths, std::int32_t entry)
{
    const auto folder = static_cast<std::size_t>(archive.folders.FolderOf(entry));
    if (!paths.usable[folder])
        return false;
    const std::string_view name = archive.catalogue.FileName(static_cast<std::size_t>(entry));
    const std::string_view last = folder == 0 ? name : name.substr(paths.length[folder] + 1);
    return IsUsableNamePart(last) && (folder != 0 || !HasDrivePrefix(last));
}

// A counting sort. It counts the accepted entries per folder, turns the counts into start
// positions, and places each entry at its folder's next slot. Entries keep catalogue order within
// a folder. refused is filled in increasing order, which lets the second pass skip refused entries
// with a single iterator.
void BuildIndex(MountedArchive& archive)
{
    const TXArc& catalogue = archive.catalogue;
    const std::size_t folders = archive.folders.Folders().size();
    const FolderPaths paths = CheckFolderPaths(archive);
    ArchiveIndex& index = archive.index;
    index.entriesFrom.assign(folders + 1, 0);
    index.shown.assign(folders, 0);
    for (std::int32_t entry = 0; entry < catalogue.Count(); ++entry) {
        if (!IsAccepted(archive, paths, entry)) {
            index.refused.push_back(entry);
            continue;
        }
        const auto folder = static_cast<std::size_t>(archive.folders.FolderOf(entry));
        // Counted at folder + 1, so the prefix sum below leaves entriesFrom[f] as the start of
        // folder f's run. Counts 2, 0, 3 give 0, 2, 2, 5.
        ++index.entriesFrom[folder + 1];
        index.shown[folder] = 1;
    }
    for (std::size_t folder = 0; folder < folders; ++folder)
        index.entriesFrom[folder + 1] += index.entriesFrom[folder];
    index.byFolder =
        std::make_unique_for_overwrite<std::int32_t[]>(static_cast<std::size_t>(index.entriesFrom[folders]));
    // next[f] starts at folder f's start and moves up as each of its entries is placed.
    std::vector<std::int32_t> next(index.entriesFrom.begin(), index.entriesFrom.end() - 1);
    auto refused = index.refused.begin();
    for (std::int32_t entry = 0; entry < catalogue.Count(); ++entry) {
        if (refused != index.refused.end() && *refused == entry) {
            ++refused;
            continue;
        }
        index.byFolder[static_cast<std::size_t>(next[static_cast<std::size_t>(archive.folders.FolderOf(entry))]++)] =
            entry;
    }
    // A folder's number is above its parent's: one backward pass carries
    // "shown" up to every parent.
    for (std::size_t folder = folders; folder-- > 1;)
        if (index.shown[folder])
            index.shown[static_cast<std::size_t>(archive.folders.Folder(static_cast<std::int32_t>(folder)).parent)] = 1;
}

// Whether the entry's bytes can all lie in the archive as mounted.
bool EntryBytesInFile(const MountedArchive& archive, std::int32_t entry)
{
    // Entries at or past FirstOverflowingStart are refused outright. Start + Size is taken in 64
    // bits and compared with the size recorded at Build.
    const TXArcFileHeader& header = archive.catalogue.Entries[static_cast<std::size_t>(entry)];
    return static_cast<std::size_t>(entry) < archive.catalogue.FirstOverflowingStart && header.Size >= 0 &&
           header.Start >= 0 && std::int64_t{header.Start} + header.Size <= archive.identity.size;
}

// Reads exactly `count` bytes at `position`, then checks the file is still
// the one mounted: bytes of a file changed meanwhile are never handed out.
int ReadArchiveBytes(const MountedArchive& archive, std::int64_t position, std::size_t count, char* buffer)
{
    // pread keeps no file position, so reads from several threads on the shared descriptor do not
    // disturb each other.
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(archive.file.Fd(), buffer + done, count - done, position + static_cast<off_t>(done));
        // An interrupted call is retried. An error, or end of file before count bytes have
        // arrived, is EIO, because the range was checked to lie within the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return EIO;
        done += static_cast<std::size_t>(got);
    }
    // Checked after reading, so a file that changes during the read is caught too.
    return archive.StillTheSameFile() ? 0 : EIO;
}

int ReadWholeEntry(const MountedArchive& archive, std::int32_t entry, std::string& bytes)
{
    if (!EntryBytesInFile(archive, entry))
        return EIO;
    const TXArcFileHeader& header = archive.catalogue.Entries[static_cast<std::size_t>(entry)];
    // Size is not negative here, as EntryBytesInFile checked.
    bytes.resize(static_cast<std::size_t>(header.Size));
    return ReadArchiveBytes(archive, header.Start, bytes.size(), bytes.data());
}

// A picture beside an entry: the XMG's (image 0) or the TM's numbered image.
struct PictureView {
    MountedArchive* archive = nullptr;
    std::int32_t entry = 0;
    std::int32_t image = 0;
    std::mutex encoding;  // one encode at a time; guards what follows
    // −1 until the first encode. After that it holds the PNG's length, which Facts reports even
    // after the cache has dropped the bytes.
    std::int64_t size = -1;
    // Set to EIO once an encode fails. Later calls return it without trying again.
    int error = 0;
};

// Encoded pictures, the least recently used dropped past the byte budget.
class PictureCache {
public:
    explicit PictureCache(std::size_t capacity) : capacity_(capacity) {}

    // A hit moves the node to the front of order_. splice keeps every stored iterator valid.
    MountTree::OpenFile Find(NodeId node)
    {
        const std::lock_guard lock(lock_);
        const auto found = kept_.find(node);
        if (found == kept_.end())
            return nullptr;
        order_.splice(order_.begin(), order_, found->second.place);
        return found->second.bytes;
    }

    // A node already kept is left as it is. After adding, the oldest entries are dropped until the
    // total fits, but the newest one stays even when it alone exceeds the capacity. Erasing drops
    // only the cache's own reference to the bytes.
    void Keep(NodeId node, MountTree::OpenFile bytes)
    {
        const std::lock_guard lock(lock_);
        if (kept_.contains(node))
            return;
        bytes_ += bytes->size();
        order_.push_front(node);
        kept_.emplace(node, Kept{std::move(bytes), order_.begin()});
        while (bytes_ > capacity_ && order_.size() > 1) {
            const auto oldest = kept_.find(order_.back());
            bytes_ -= oldest->second.bytes->size();
            kept_.erase(oldest);
            order_.pop_back();
        }
    }

private:
    struct Kept {
        MountTree::OpenFile bytes;
        std::list<NodeId>::iterator place;
    };
    std::mutex lock_;
    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<NodeId> order_;  // most recent first
    // Each Kept holds its node's position in order_, so moving or removing it needs no search.
    std::unordered_map<NodeId, Kept> kept_;
};

enum class What { Nothing, OuterFolder, ArchiveFolder, Entry, Picture };

struct Located {
    What what = What::Nothing;
    MountedArchive* archive = nullptr;
    // Meaningful only for ArchiveFolder and Entry.
    std::int32_t number = 0;  // the folder's or the entry's
};

}  // namespace

// Gives a refused entry a name that can be a file name. An empty name becomes "%". In "." and
// "..", every byte is escaped, so ".." becomes "%2E%2E". Otherwise only control bytes, DEL, '%'
// and separators are escaped.
std::string EscapedEntryName(std::string_view name)
{
    if (name.empty())
        return "%";
    std::string escaped;
    const bool dotsOnly = name == "." || name == "..";
    for (const char c : name) {
        if (NeedsEscape(c) || dotsOnly)
            AppendEscaped(escaped, c);
        else
            escaped += c;
    }
    return escaped;
}

// The folders that lead to the archives of a mount of several, numbered
// from the top (1) in order of their paths ("" for the top).
std::map<std::string, NodeId> OuterFolderNodes(const std::vector<MountSource>& sources)
{
    // Every prefix before a slash in a placeBelow is a folder, so "a/b/x.arc" adds "a" and "a/b".
    // The map orders paths, so "" comes first and gets kRootNode, and the others are numbered in
    // path order.
    std::map<std::string, NodeId> nodes{{"", kRootNode}};
    for (const MountSource& source : sources)
        for (std::size_t slash = source.placeBelow.find('/'); slash != std::string::npos;
             slash = source.placeBelow.find('/', slash + 1))
            nodes.emplace(source.placeBelow.substr(0, slash), 0);
    NodeId next = kRootNode;
    for (auto& [path, node] : nodes)
        node = next++;
    return nodes;
}

std::string ParentPlace(const std::string& place)
{
    const std::size_t slash = place.rfind('/');
    // "" for a place without a slash, which is the top's key in OuterFolderNodes' map.
    return slash == std::string::npos ? "" : place.substr(0, slash);
}

std::string OwnName(const std::string& place)
{
    const std::size_t slash = place.rfind('/');
    return slash == std::string::npos ? place : place.substr(slash + 1);
}

struct MountTree::State {
    // settings is declared before cache, so it is already set when cache reads pictureCacheBytes
    // from it.
    explicit State(MountSettings chosen) : settings(std::move(chosen)), cache(settings.pictureCacheBytes) {}

    MountSettings settings;
    // The time shown for outer folders, which have no archive of their own.
    timespec folderTime{};
    NodeId outerFolders = 0;              // nodes 1..outerFolders, when the mount holds several archives
    // A deque, so each MountedArchive, whose once_flag cannot move, stays at one address; the
    // pointers in Located and PictureView depend on that. Build adds archives in order of first
    // node, as Locate's binary search needs.
    std::deque<MountedArchive> archives;  // by first node

    std::mutex listingsLock;
    // Listings are only ever added, so a pointer from ListingOf stays valid after the lock is
    // released.
    std::unordered_map<NodeId, std::unique_ptr<Listing>> listings;

    std::mutex picturesLock;
    // A picture's node is kPictureNodes with its index here. Views are only added, never removed
    // or moved.
    std::vector<std::unique_ptr<PictureView>> pictures;
    PictureCache cache;

    // Works without a lock, because archives and outerFolders are fixed once Build returns.
    // upper_bound finds the first archive starting after node, so only the archive before it can
    // hold node. With archives starting at 3 and 18, node 20 belongs to the second, provided it is
    // below that archive's End.
    Located Locate(NodeId node)
    {
        if (node & kPictureNodes)
            return {What::Picture, nullptr, 0};
        if (node >= 1 && node <= outerFolders)
            return {What::OuterFolder, nullptr, 0};
        const auto after = std::upper_bound(archives.begin(), archives.end(), node,
                                            [](NodeId wanted, const MountedArchive& a) { return wanted < a.first; });
        if (after == archives.begin())
            return {};
        MountedArchive& archive = *std::prev(after);
        if (node >= archive.End())
            return {};
        const auto offset = static_cast<std::int64_t>(node - archive.first);
        if (offset < archive.FolderCount())
            return {What::ArchiveFolder, &archive, static_cast<std::int32_t>(offset)};
        return {What::Entry, &archive, static_cast<std::int32_t>(offset - archive.FolderCount())};
    }

    // Locked because NewPicture may be growing the vector during another listing.
    PictureView* Picture(NodeId node)
    {
        const std::lock_guard lock(picturesLock);
        const NodeId number = node & ~kPictureNodes;
        return number < pictures.size() ? pictures[number].get() : nullptr;
    }

    // Outer folders' listings exist from Build on. An archive folder's listing is filled here the
    // first time, under listingsLock, so concurrent callers fill it only once. Any other node
    // gives null.
    Listing* ListingOf(NodeId node)
    {
        const Located located = Locate(node);
        if (located.what != What::OuterFolder && located.what != What::ArchiveFolder)
            return nullptr;
        const std::lock_guard lock(listingsLock);
        std::unique_ptr<Listing>& listing = listings[node];
        if (!listing && located.what == What::ArchiveFolder) {
            listing = std::make_unique<Listing>();
            FillArchiveFolder(*located.archive, located.number, *listing);
        }
        return listing.get();
    }

    // Runs under listingsLock, held by ListingOf. The order is shown subfolders, accepted entries
    // by their last name part, refused entries at the top under escaped names, then pictures.
    // Finish renames whatever clashes with an earlier name, so a picture never takes a name from
    // an entry.
    void FillArchiveFolder(MountedArchive& archive, std::int32_t folder, Listing& listing)
    {
        std::call_once(archive.indexOnce, [&] { BuildIndex(archive); });
        const ArchiveIndex& index = archive.index;
        ListingBuilder builder(listing);
        // A subfolder with no accepted entry anywhere below it is left out.
        for (const std::int32_t child : archive.folders.Folder(folder).children)
            if (index.shown[static_cast<std::size_t>(child)])
                builder.Add(archive.folders.Name(archive.catalogue, child), archive.FolderNode(child),
                            NodeKind::Folder);
        const std::int32_t* from = index.byFolder.get() + index.entriesFrom[static_cast<std::size_t>(folder)];
        const std::int32_t* to = index.byFolder.get() + index.entriesFrom[static_cast<std::size_t>(folder) + 1];
        for (auto entry = from; entry != to; ++entry)
            builder.Add(LastNamePart(archive.catalogue.FileName(static_cast<std::size_t>(*entry))),
                        archive.EntryNode(*entry), NodeKind::File);
        if (folder == 0)
            for (const std::int32_t entry : index.refused)
                builder.AddMade(EscapedEntryName(archive.catalogue.FileName(static_cast<std::size_t>(entry))),
                                archive.EntryNode(entry), NodeKind::File);
        // settings.pictures is both the switch and the encoder: Encode calls it on the drawn
        // bitmap.
        if (settings.pictures)
            for (auto entry = from; entry != to; ++entry)
                AddPictures(archive, *entry, builder);
        builder.Finish();
    }

    // The format is judged by the entry's name alone. An entry with one picture gets "stem.png" as
    // image 0. An entry with numbered images is read and decoded now to learn the count N, giving
    // "stem-1.png" up to "stem-N.png"; a count of 0 adds none.
    void AddPictures(MountedArchive& archive, std::int32_t entry, ListingBuilder& builder)
    {
        const std::string_view name = LastNamePart(archive.catalogue.FileName(static_cast<std::size_t>(entry)));
        const std::string stem(EntryStem(name));
        const EntryFormat& format = FormatOfEntry(name);
        if (!format.HoldsPictures())
            return;
        if (!format.numberedImages) {
            builder.AddMade(stem + ".png", NewPicture(archive, entry, 0), NodeKind::File);
            return;
        }
        for (std::int32_t image = 1, count = ImageCount(archive, entry, format.kind); image <= count; ++image)
            builder.AddMade(stem + "-" + std::to_string(image) + ".png", NewPicture(archive, entry, image),
                            NodeKind::File);
    }

    // An entry that cannot be read has no pictures beside it; what its
    // reader tells has nobody to go to in a mount.
    static std::int32_t ImageCount(const MountedArchive& archive, std::int32_t entry, EntryKind kind)
    {
        std::string bytes;
        if (ReadWholeEntry(archive, entry, bytes) != 0 || bytes.empty())
            return 0;
        // Only the count is wanted, not the drawn bitmap.
        DecodeRequest request;
        request.drawPicture = false;
        try {
            return DecodeEntry(kind, AsBytes(bytes), request).pictureCount;
        } catch (const std::exception&) {
            return 0;
        }
    }

    // Each call makes a new node, so the third picture made is kPictureNodes | 2. Because a
    // listing is built only once, each picture gets one node.
    NodeId NewPicture(MountedArchive& archive, std::int32_t entry, std::int32_t image)
    {
        auto view = std::make_unique<PictureView>();
        view->archive = &archive;
        view->entry = entry;
        view->image = image;
        const std::lock_guard lock(picturesLock);
        pictures.push_back(std::move(view));
        return kPictureNodes | (pictures.size() - 1);
    }

    // The picture's PNG bytes, from the cache or encoded now; the view's
    // encoding lock is held.
    OpenFile PictureBytes(NodeId node, PictureView& view)
    {
        // The caller holds view.encoding, so one thread encodes a picture while others wait and
        // then find it cached. A failure is remembered and never retried.
        if (view.error != 0)
            return nullptr;
        if (OpenFile kept = cache.Find(node))
            return kept;
        OpenFile encoded = Encode(view);
        if (!encoded) {
            view.error = EIO;
            return nullptr;
        }
        // Recorded on the view, which outlives the cache, so Facts can answer without encoding
        // again.
        view.size = static_cast<std::int64_t>(encoded->size());
        cache.Keep(node, encoded);
        return encoded;
    }

    // Reads the whole entry again, decodes the chosen image and hands the bitmap to
    // settings.pictures. Image 0 asks for image 1, the only picture of an entry without numbered
    // images.
    OpenFile Encode(const PictureView& view) const
    {
        std::string bytes;
        if (ReadWholeEntry(*view.archive, view.entry, bytes) != 0 || bytes.empty())
            return nullptr;
        const std::string_view name = view.archive->catalogue.FileName(static_cast<std::size_t>(view.entry));
        DecodeRequest request;
        request.choice.imageNumber = std::max(view.image, 1);
        // What the readers tell has nobody to go to here: a picture that
        // cannot be drawn is a file that cannot be read.
        try {
            const DecodedEntry decoded = DecodeEntry(KindOfEntry(name), AsBytes(bytes), request);
            if (!decoded.picture.bitmap)
                return nullptr;
            return std::make_shared<const std::string>(settings.pictures(*decoded.picture.bitmap));
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // Each outer folder lists the folders and archives right below it.
    void FillOuterFolders(const std::map<std::string, NodeId>& outer)
    {
        std::map<NodeId, std::vector<std::pair<std::string, NodeId>>> below;
        for (const auto& [path, node] : outer)
            if (!path.empty())
                below[outer.at(ParentPlace(path))].emplace_back(OwnName(path), node);
        for (const MountedArchive& archive : archives)
            below[outer.at(ParentPlace(archive.place))].emplace_back(OwnName(archive.place), archive.first);
        for (const auto& [path, node] : outer) {
            auto listing = std::make_unique<Listing>();
            ListingBuilder builder(*listing);
            std::sort(below[node].begin(), below[node].end());
            for (auto& [name, child] : below[node])
                builder.AddMade(std::move(name), child, NodeKind::Folder);
            builder.Finish();
            listings.emplace(node, std::move(listing));
        }
    }
};

MountTree::MountTree(std::unique_ptr<State> state) : state_(std::move(state)) {}
MountTree::~MountTree() = default;

// Sources are sorted by place, so archives are numbered in place order and stay sorted by first
// node, as Locate needs. With a single archive at the top there are no outer folders, and its
// folder 0 is node 1.
Result<std::unique_ptr<MountTree>> MountTree::Build(std::vector<MountSource> sources, MountSettings settings,
                                                    timespec folderTime)
{
    auto state = std::make_unique<State>(std::move(settings));
    state->folderTime = folderTime;
    std::sort(sources.begin(), sources.end(),
              [](const MountSource& a, const MountSource& b) { return a.placeBelow < b.placeBelow; });
    const bool oneArchiveAtTop = sources.size() == 1 && sources.front().placeBelow.empty();
    std::map<std::string, NodeId> outer;
    if (!oneArchiveAtTop) {
        outer = OuterFolderNodes(sources);
        state->outerFolders = outer.size();
    }
    NodeId next = state->outerFolders + 1;
    for (MountSource& source : sources) {
        MountedArchive& archive = state->archives.emplace_back();
        archive.place = source.placeBelow;
        // Kept absolute because StillTheSameFile later stats by this path, whatever the current
        // folder is by then.
        archive.path = std::filesystem::absolute(source.path).string();
        archive.file = FileHandle(::open(archive.path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat facts {};
        if (!archive.file.IsOpen() || ::fstat(archive.file.Fd(), &facts) != 0)
            return Result<std::unique_ptr<MountTree>>::Failure(EFOpenError(source.path, errno).what());
        // Taken from the open descriptor. Later checks compare the file found at the path against
        // it.
        archive.identity = IdentityOf(facts);
        archive.catalogue = std::move(source.catalogue);
        archive.folders = FolderTree::Build(archive.catalogue);
        archive.first = next;
        // The next archive starts right after this one's last entry.
        next = archive.End();
    }
    if (!oneArchiveAtTop)
        state->FillOuterFolders(outer);
    return std::unique_ptr<MountTree>(new MountTree(std::move(state)));
}

// Builds the folder's listing on first use. A node that is not a folder, or a name not in it,
// gives nothing.
std::optional<NodeId> MountTree::Lookup(NodeId folder, std::string_view name)
{
    const Listing* listing = state_->ListingOf(folder);
    if (!listing)
        return std::nullopt;
    const auto found = listing->byName.find(name);
    if (found == listing->byName.end())
        return std::nullopt;
    return found->second;
}

const std::vector<ListedNode>* MountTree::List(NodeId folder)
{
    const Listing* listing = state_->ListingOf(folder);
    return listing ? &listing->nodes : nullptr;
}

// An entry reports its catalogue size, with a negative size shown as 0. A picture's size is known
// only by encoding it, so the first Facts on a picture encodes it under its lock and returns its
// error when it cannot be drawn.
int MountTree::Facts(NodeId node, NodeFacts& facts)
{
    const Located located = state_->Locate(node);
    switch (located.what) {
    case What::Nothing:
        return ENOENT;
    case What::OuterFolder:
        facts = {NodeKind::Folder, 0, state_->folderTime};
        return 0;
    case What::ArchiveFolder:
        facts = {NodeKind::Folder, 0, located.archive->identity.modified};
        return 0;
    case What::Entry: {
        const std::int32_t size = located.archive->catalogue.Entries[static_cast<std::size_t>(located.number)].Size;
        facts = {NodeKind::File, std::max(size, 0), located.archive->identity.modified};
        return 0;
    }
    case What::Picture:
        break;
    }
    PictureView* view = state_->Picture(node);
    if (!view)
        return ENOENT;
    const std::lock_guard lock(view->encoding);
    if (view->size < 0 && !state_->PictureBytes(node, *view))
        return view->error;
    facts = {NodeKind::File, view->size, view->archive->identity.modified};
    return 0;
}

// An entry needs nothing held, since its reads go to the archive. A picture's encoded bytes go
// into held for as long as the file is open, whatever the cache drops. A folder gives EISDIR.
int MountTree::Open(NodeId node, OpenFile& held)
{
    const Located located = state_->Locate(node);
    if (located.what == What::Entry)
        return 0;
    if (located.what != What::Picture)
        return located.what == What::Nothing ? ENOENT : EISDIR;
    PictureView* view = state_->Picture(node);
    if (!view)
        return ENOENT;
    const std::lock_guard lock(view->encoding);
    held = state_->PictureBytes(node, *view);
    return held ? 0 : view->error;
}

// False for outer folders and pictures, because Locate gives them no archive.
bool MountTree::ArchiveUnchanged(NodeId node)
{
    const Located located = state_->Locate(node);
    return located.archive && located.archive->StillTheSameFile();
}

// An offset at or past the end gives length 0, a plain end of file, without checking the archive.
// Otherwise the count is cut to what is left: Size 100, offset 90 and count 4096 give 10 bytes
// from Start + 90.
MountTree::ArchiveRange MountTree::RangeToRead(NodeId node, std::uint64_t offset, std::size_t count)
{
    const Located located = state_->Locate(node);
    if (located.what != What::Entry)
        return {.error = EISDIR};
    const MountedArchive& archive = *located.archive;
    const TXArcFileHeader& entry = archive.catalogue.Entries[static_cast<std::size_t>(located.number)];
    if (offset >= static_cast<std::uint64_t>(std::max(entry.Size, 0)))
        return {.fd = archive.file.Fd()};
    if (!EntryBytesInFile(archive, located.number) || !archive.StillTheSameFile())
        return {.error = EIO};
    return {archive.file.Fd(), entry.Start + static_cast<std::int64_t>(offset),
            std::min<std::size_t>(count, static_cast<std::size_t>(entry.Size) - offset), 0};
}

// With held bytes, which only a picture has, the read copies from them. Otherwise the entry's
// range is read from the archive, and errors come back negated.
std::int64_t MountTree::Read(NodeId node, const OpenFile& held, std::uint64_t offset, std::size_t count, char* buffer)
{
    if (held) {
        if (offset >= held->size())
            return 0;
        const std::size_t length = std::min<std::size_t>(count, held->size() - offset);
        std::memcpy(buffer, held->data() + offset, length);
        return static_cast<std::int64_t>(length);
    }
    const ArchiveRange range = RangeToRead(node, offset, count);
    // At end of file the error is 0, so this returns 0 bytes read.
    if (range.error != 0 || range.length == 0)
        return -range.error;
    const Located located = state_->Locate(node);
    const int error = ReadArchiveBytes(*located.archive, range.position, range.length, buffer);
    return error != 0 ? -error : static_cast<std::int64_t>(range.length);
}

}  // namespace morvek::mount
