/*
 * Compares two archives fast when their catalogues match place for place, and otherwise hands the
 * work to DiffArchives. CompareArchives first asks SamePlaces whether both catalogues are whole
 * and identical. If so, DifferingEntries opens both files and checks with StateOfArchive that
 * neither has changed. It then reads both files in equal blocks from BaseOffset to the end of the
 * last entry, and MarkDifferingEntries flags the entries overlapping any block that differs.
 * DifferencesOf turns the flags into tallies and Changed pairs. Any unopenable, changed or short
 * file drops back to DiffArchives.
 */
#include "SamePlaces.h"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "_MyFunc/ReadFully.h"
#include "_MyFunc/SafeFiles.h"

namespace morvek::app {

namespace {

// Same names, sizes and places, every start summed without overflow, no
// damage told: then the n-th entry of each is the n-th of the other.
bool SamePlaces(const TXArc& before, const TXArc& after)
{
    // A catalogue is whole only with no fault, no overflowing start (SIZE_MAX means none), and a
    // non-negative base and sizes. That makes the unsigned casts below exact.
    const auto whole = [](const TXArc& archive) {
        return archive.Fault == CatalogueFault::None && archive.FirstOverflowingStart == SIZE_MAX &&
               archive.BaseOffset >= 0 &&
               std::all_of(archive.Entries.begin(), archive.Entries.end(),
                           [](const TXArcFileHeader& entry) { return entry.Size >= 0; });
    };
    // The headers are compared as raw bytes, so every start and size matches position by position.
    // That is why one catalogue can stand for both later.
    return whole(before) && whole(after) && before.BaseOffset == after.BaseOffset && before.Names == after.Names &&
           before.Entries.size() == after.Entries.size() &&
           std::memcmp(before.Entries.data(), after.Entries.data(), before.Entries.size() * sizeof(TXArcFileHeader)) ==
               0;
}

// An empty catalogue ends at BaseOffset, so the read loop runs zero times. Otherwise the end is
// the last entry's Start plus Size: Start 4096 and Size 100 give 4196.
std::uint64_t EndOfData(const TXArc& archive)
{
    if (archive.Entries.empty())
        return static_cast<std::uint64_t>(archive.BaseOffset);
    const TXArcFileHeader& last = archive.Entries.back();
    return static_cast<std::uint64_t>(last.Start) + static_cast<std::uint64_t>(last.Size);
}

// Marks the entries whose bytes differ within [at, at + count) of both files
// (`before` and `after` hold those bytes).
void MarkDifferingEntries(const TXArc& archive, std::uint64_t at, std::span<const std::uint8_t> before,
                          std::span<const std::uint8_t> after, std::vector<std::uint8_t>& changed)
{
    // This is the exclusive end of the block.
    const std::uint64_t end = at + before.size();
    // The first entry that ends after `at`.
    auto entry = std::upper_bound(
        archive.Entries.begin(), archive.Entries.end(), at, [](std::uint64_t offset, const TXArcFileHeader& header) {
            // std::upper_bound needs the entries' ends to rise in catalogue order.
            return offset < static_cast<std::uint64_t>(header.Start) + static_cast<std::uint64_t>(header.Size);
        });
    // The walk stops at the first entry that starts at or past the block's end.
    for (; entry != archive.Entries.end() && static_cast<std::uint64_t>(entry->Start) < end; ++entry) {
        // The entry is clipped to the block. For a block [1024, 2048) and an entry with Start 1000
        // and Size 100, from is 1024 and to is 1100, so offsets 24 to 100 of both buffers are
        // compared.
        const std::uint64_t from = std::max<std::uint64_t>(at, static_cast<std::uint64_t>(entry->Start));
        const std::uint64_t to =
            std::min(end, static_cast<std::uint64_t>(entry->Start) + static_cast<std::uint64_t>(entry->Size));
        // An empty overlap, such as a zero-size entry, is never marked. An entry spanning several
        // blocks is marked if any of its pieces differ.
        if (to > from && std::memcmp(before.data() + (from - at), after.data() + (from - at), to - from) != 0)
            changed[static_cast<std::size_t>(entry - archive.Entries.begin())] = 1;
    }
}

// Which entries differ, when both files still are as their catalogues were
// read and hold all their data; none otherwise (DiffArchives then tells why).
std::optional<std::vector<std::uint8_t>> DifferingEntries(const DiffSide& before, const DiffSide& after,
                                                          std::size_t blockBytes)
{
    FileHandle files[2] = {FileHandle(::open(before.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                           FileHandle(::open(after.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
    // Any failure here returns none, and CompareArchives then falls back to DiffArchives.
    if (!files[0].IsOpen() || !files[1].IsOpen() ||
        StateOfArchive(files[0].Fd(), before.catalogue) == ArchiveState::Changed ||
        StateOfArchive(files[1].Fd(), after.catalogue) == ArchiveState::Changed)
        return std::nullopt;
    // SamePlaces proved both catalogues equal, so the catalogue of `after` locates bytes in both
    // files.
    const TXArc& archive = after.catalogue;
    std::vector<std::uint8_t> changed(archive.Entries.size(), 0);
    std::vector<std::uint8_t> blocks[2] = {std::vector<std::uint8_t>(blockBytes),
                                           std::vector<std::uint8_t>(blockBytes)};
    const std::uint64_t end = EndOfData(archive);
    // Take base 16, end 40 and blockBytes 10: blocks start at 16, 26 and 36, with counts of 10, 10
    // and 4.
    for (std::uint64_t at = static_cast<std::uint64_t>(archive.BaseOffset); at < end; at += blockBytes) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes, end - at));
        for (std::size_t side = 0; side < 2; ++side) {
            int error = 0;
            // A file shorter than its catalogue claims gives a short read, and the shortcut is
            // abandoned.
            if (ReadFully(files[side].Fd(), std::span(blocks[side]).first(count), static_cast<std::int64_t>(at),
                          error) != count)
                return std::nullopt;
        }
        // Only blocks that differ as a whole are walked entry by entry.
        if (std::memcmp(blocks[0].data(), blocks[1].data(), count) != 0)
            MarkDifferingEntries(archive, at, std::span(blocks[0]).first(count), std::span(blocks[1]).first(count),
                                 changed);
    }
    return changed;
}

// The sizes are equal on both sides, so the same size counts as old and new bytes.
void Count(DiffTally& tally, std::int32_t size)
{
    ++tally.entries;
    tally.oldBytes += static_cast<std::uint64_t>(size);
    tally.newBytes += static_cast<std::uint64_t>(size);
}

// As DiffArchives lists them: changed entries in byte order of their names,
// those of one name in catalogue order.
ArchiveDifferences DifferencesOf(const TXArc& archive, const std::vector<std::uint8_t>& changed)
{
    ArchiveDifferences result;
    std::vector<std::pair<std::string, std::int32_t>> order;
    // Unchanged entries are only tallied; changed ones are also queued with their pairing key for
    // ordering.
    for (std::int32_t i = 0; i < archive.Count(); ++i) {
        const std::int32_t size = archive.Entries[static_cast<std::size_t>(i)].Size;
        if (!changed[static_cast<std::size_t>(i)]) {
            Count(result.unchanged, size);
            continue;
        }
        Count(result.changed, size);
        order.emplace_back(PairingKey(archive.FileName(static_cast<std::size_t>(i))), i);
    }
    // Pairs sort by key, then by index, so entries sharing a key keep catalogue order.
    std::sort(order.begin(), order.end());
    for (const auto& [name, i] : order)
        result.differences.push_back({DiffStatus::Changed, i, i, std::nullopt});
    return result;
}

}  // namespace

// `threads` matters only to the fallback, and `blockBytes` only to the shortcut.
Result<ArchiveDifferences> CompareArchives(const DiffSide& before, const DiffSide& after, unsigned threads,
                                           std::size_t blockBytes)
{
    if (SamePlaces(before.catalogue, after.catalogue))
        if (const std::optional<std::vector<std::uint8_t>> changed = DifferingEntries(before, after, blockBytes))
            return DifferencesOf(after.catalogue, *changed);
    return DiffArchives(before, after, {.threads = threads});
}

}  // namespace morvek::app
