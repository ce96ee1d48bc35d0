#pragma once
// Two archives compared by what their entries hold. Entries pair by name,
// "/" read as "\" and letter case kept, as the command line finds a named
// entry; several entries of one name pair in catalogue order. A pair with
// other bytes is changed; an entry left in the old archive is removed, one
// left in the new is added, unless a removed entry holds the very bytes of
// an added one: then the two are one entry renamed. Bytes are told apart by
// size and a 128-bit hash of every entry, read straight from both files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/ContentHash.h"
#include "_MyFunc/Result.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/XArc.h"
#include "imaging/PictureDifference.h"

namespace morvek {

enum class DiffStatus { Changed, Added, Removed, Renamed };

// One side of a changed picture: its size, or why it could not be drawn.
struct DrawnSide {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string problem;  // empty when drawn
};

// How a changed picture entry looks before and after: its first picture
// drawn from both, and, when both were drawn at one size, how many pixels
// differ. An entry encoded again that looks the same has 0 of them.
struct PictureChange {
    DrawnSide before;
    DrawnSide after;
    std::optional<PixelDifference> pixels;
};

struct EntryDifference {
    DiffStatus status = DiffStatus::Changed;
    std::int32_t oldIndex = -1;  // -1 for an added entry
    std::int32_t newIndex = -1;  // -1 for a removed entry
    std::optional<PictureChange> picture;
};

// Entries of one status and their bytes in each archive.
struct DiffTally {
    std::int64_t entries = 0;
    std::uint64_t oldBytes = 0;
    std::uint64_t newBytes = 0;
};

struct ArchiveDifferences {
    // In byte order of the names (the new name, for a removed entry the
    // old), "/" read as "\"; entries of one name in catalogue order.
    std::vector<EntryDifference> differences;
    // Per catalogue index of each archive.
    std::vector<ContentDigest> oldDigests;
    std::vector<ContentDigest> newDigests;
    DiffTally unchanged, changed, added, removed, renamed;

    bool Same() const { return differences.empty(); }
};

struct DiffSide {
    const TXArc& catalogue;
    std::string path;     // the file its catalogue was read from
    std::string shownAs;  // how problems name it
};

struct DiffOptions {
    unsigned threads = 1;
    bool pictures = false;  // draw changed pictures and compare their pixels
};

// The differences from `before` to `after`, or why their entries could not
// all be read: an archive that changed on disk since its catalogue was
// read, an entry with a negative size, or a file that ends inside an entry.
// The reason names the archive as shown and the entry.
Result<ArchiveDifferences> DiffArchives(const DiffSide& before, const DiffSide& after, const DiffOptions& options);

// The picture the bytes of the entry called `name` hold, drawn as `choice`
// says, with its size in `drawn`; none, and why in `drawn`, when it has
// none.
std::unique_ptr<Bitmap> DrawPicture(std::string_view name, ByteView bytes, const PictureChoice& choice,
                                    DrawnSide& drawn);

// The name two entries pair by.
std::string PairingKey(std::string_view name);

}  // namespace morvek
