#pragma once
// The catalogue of an .xarc archive: a 12-byte header (Unknown, FilesCount,
// BaseOffset; signed 32-bit little-endian), then FilesCount records of a
// zero-ended name, Size and Unknown, then the entries' data back to back
// from BaseOffset in catalogue order.

#include <sys/types.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/LargeBlocks.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/Result.h"

namespace morvek {

constexpr std::int32_t kXArcHeaderBytes = 12;
// Size and Unknown after each record's name and its zero byte.
constexpr std::int32_t kXArcRecordIntegerBytes = 8;

// 16 bytes, so that a million entries cost 16 MB besides their names.
struct TXArcFileHeader {
    // End of this entry's name inside TXArc::Names; the name starts where the
    // previous entry's ends.
    std::uint32_t NameEnd = 0;
    std::int32_t Size = 0;
    std::int32_t Unknown = 0;
    // BaseOffset plus the sizes of all earlier entries, summed in 32 bits
    // (meaningful below TXArc::FirstOverflowingStart).
    std::int32_t Start = 0;
};
static_assert(sizeof(TXArcFileHeader) == 16);

// Which file a catalogue was read from, and that file's state then: a file
// replaced, rewritten, grown or cut since has other figures.
struct ArchiveStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const ArchiveStamp&) const = default;
};

// How a catalogue disagrees with its own header; the entries listed are
// then not all the archive holds, or not all real.
enum class CatalogueFault {
    None,
    NegativeCount,   // FilesCount below 0, with bytes after the header
    CountTooLarge,   // the file ended before FilesCount records
    RecordsInData,   // the records run past BaseOffset, into the data
    RecordsLeftOut,  // a record lies between the last one read and BaseOffset
};

struct TXArc {
    std::int32_t Unknown = 0;
    std::int32_t FilesCount = 0;  // as read, even when fewer records were there
    std::int32_t BaseOffset = 0;
    // Both arrays take their memory as large blocks: for a big catalogue,
    // faulting in fresh pages costs more than the parse.
    std::vector<TXArcFileHeader, LargeBlockAllocator<TXArcFileHeader>> Entries;
    // Every entry's name back to back: one block instead of a million
    // small strings. Its size stays below 4 GiB (a larger catalogue is a
    // read error).
    std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>> Names;
    // The first entry whose start the 32-bit sum could not reach; this one
    // and all after it raise EIntOverflow when extracted.
    std::size_t FirstOverflowingStart = SIZE_MAX;
    // The file the catalogue was read from; none for a catalogue made in
    // memory.
    std::optional<ArchiveStamp> Stamp;
    CatalogueFault Fault = CatalogueFault::None;

    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
    std::string_view FileName(std::size_t index) const;
};

// Empties the catalogue and zeroes its header fields.
void ClearXArc(TXArc& archive);

// Appends an entry, keeping Names and the entry's data position up to date.
void AppendEntry(TXArc& archive, std::string_view fileName, std::int32_t size, std::int32_t unknown);

// A catalogue of entry `index` alone, at its place in the archive and with
// the archive's stamp: a worker reads that entry through it while the full
// catalogue may change on another thread. An entry past the starts the
// catalogue could sum stays past them.
TXArc CatalogueOfOneEntry(const TXArc& archive, std::int32_t index);

// The "Type" of an entry: its extension with the dot, from the last "." of
// the name unless a "\" or ":" follows that dot; otherwise empty.
std::string_view EntryType(std::string_view fileName);
// The entry's name without its Type.
std::string_view EntryStem(std::string_view fileName);

// The stamp of the open file `fd`; none when it cannot be had.
std::optional<ArchiveStamp> StampOf(int fd);

// Whether `fd`, opened for reading the entries of `archive`, is still the
// file and the state the catalogue was read from. Bytes read through a
// catalogue of another state would be another entry's bytes.
enum class ArchiveState { AsRead, Changed };
ArchiveState StateOfArchive(int fd, const TXArc& archive);
ArchiveState StateOfArchive(const std::string& path, const TXArc& archive);

// What is said when an archive changed after its catalogue was read.
std::string ArchiveChangedText(const std::string& path);

// Why writing `archive` back would lose entries or keep bogus ones, when
// its catalogue is damaged that way.
std::optional<std::string> CatalogueDamage(const TXArc& archive);

struct LoadedCatalogue {
    // The catalogue, or the reason it could not be read (the text of the
    // default error report when the file cannot be opened). A catalogue cut
    // short is still returned, and told in `notices`.
    Result<TXArc> catalogue;
    // When the file opened but reading failed part-way: the entries read
    // before the failure (the window lists them).
    std::optional<TXArc> partlyRead;
    Notices notices;
};

LoadedCatalogue LoadCatalogue(const std::string& path);

// Loads the catalogue of the named file into `archive`, what the reader had
// to tell into `notices`. False when the file cannot be opened (the
// catalogue is left as it was) or reading failed (the catalogue keeps what
// was read).
bool ReadXArc(const std::string& fileName, TXArc& archive, Notices& notices);

}  // namespace morvek
