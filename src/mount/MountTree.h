#pragma once
// What a read-only mount of archives shows, apart from the file-system glue:
// numbered nodes (folders, entries, and pictures encoded from entries),
// their names in each folder, their facts and their bytes. An archive's
// folders come from its entry names ("\" and "/"); its entries' bytes are
// read straight from the archive file, which must still be the file that
// was mounted. A folder's listing is made when it is first asked for, so
// mounting costs little more than reading the catalogues.
//
// Names are shown as the archive gives them, with these exceptions:
// - a name that extraction refuses (climbing, absolute, empty parts,
//   control bytes) is shown in its archive's top folder under its whole name
//   escaped (EscapedEntryName), and never as folders;
// - a name already taken in its folder (two entries alike, an entry and a
//   folder alike) gets "~2", "~3"... appended.
// All nodes can be used from several threads at once.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/Result.h"
#include "formats/xarc/XArc.h"
#include "imaging/Bitmap.h"

namespace morvek::mount {

using NodeId = std::uint64_t;
constexpr NodeId kRootNode = 1;

enum class NodeKind { Folder, File };

struct NodeFacts {
    NodeKind kind = NodeKind::Folder;
    std::int64_t size = 0;
    timespec modified{};
};

struct ListedNode {
    std::string_view name;
    NodeId node = 0;
    NodeKind kind = NodeKind::File;
};

// An archive to show: its catalogue, read before mounting, and where it is
// below the mount ("" for the mount itself, else a "/"-separated path).
struct MountSource {
    std::string placeBelow;
    std::string path;
    TXArc catalogue;
};

// Turns a picture into the bytes of a PNG file.
using PngEncoder = std::function<std::string(const Bitmap&)>;

struct MountSettings {
    // Adds beside each .xmg entry "STEM.png" and beside each .tm entry one
    // "STEM-N.png" per numbered image N, as `render` draws them. A picture
    // is encoded when its facts are first asked for, so that its size is
    // true; the bytes are kept in a cache of at most pictureCacheBytes and
    // encoded again when needed after that.
    PngEncoder pictures;
    std::size_t pictureCacheBytes = std::size_t(256) << 20;
};

// An entry name that extraction refuses, as one safe file name: "%" and the
// bytes that cannot be in a file name ("/", "\", control bytes) as "%XX";
// "." and ".." with their dots escaped; the empty name as "%".
std::string EscapedEntryName(std::string_view name);

class MountTree {
public:
    // Opens every archive and notes what file it is; the reason when one
    // cannot be opened. `folderTime` is the time of folders that are no
    // archive's (a mount of a folder of archives).
    static Result<std::unique_ptr<MountTree>> Build(std::vector<MountSource> sources, MountSettings settings,
                                                    timespec folderTime = {});
    ~MountTree();

    // Nothing when `folder` is no folder or holds no such name.
    std::optional<NodeId> Lookup(NodeId folder, std::string_view name);
    // 0, or errno: ENOENT for an unknown node, EIO for a picture that
    // cannot be drawn.
    int Facts(NodeId node, NodeFacts& facts);
    // The folder's nodes, in a fixed order; ENOTDIR when it is none.
    const std::vector<ListedNode>* List(NodeId folder);

    // Held while a file is open: a picture's bytes stay as they are.
    using OpenFile = std::shared_ptr<const std::string>;
    // An entry needs nothing; a picture is encoded (EIO when it cannot be).
    int Open(NodeId node, OpenFile& held);
    // Whether the entry's archive is still the file mounted: what the kernel
    // cached of the entry earlier is then still its bytes.
    bool ArchiveUnchanged(NodeId node);
    // Up to `count` bytes from `offset` into `buffer`: the number read, or
    // minus errno. EIO when the archive file is gone or is no longer the one
    // mounted, or the entry's bytes are not all in it.
    std::int64_t Read(NodeId node, const OpenFile& held, std::uint64_t offset, std::size_t count, char* buffer);

    // Where an entry's bytes for such a read lie in its archive file, for a
    // caller that moves them without reading them itself (splice). The file
    // is checked to be the one mounted before the plan is made; `error` is
    // the errno Read would give, EISDIR for anything but an entry.
    struct ArchiveRange {
        int fd = -1;
        std::int64_t position = 0;
        std::size_t length = 0;
        int error = 0;
    };
    ArchiveRange RangeToRead(NodeId node, std::uint64_t offset, std::size_t count);

    MountTree(const MountTree&) = delete;
    MountTree& operator=(const MountTree&) = delete;

private:
    struct State;
    explicit MountTree(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvek::mount
