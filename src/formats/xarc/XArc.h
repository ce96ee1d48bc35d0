#pragma once
// The catalogue of an .xarc archive: a 12-byte header (Unknown, FilesCount,
// BaseOffset; signed 32-bit little-endian), then FilesCount records of a
// zero-ended name, Size and Unknown, then the entries' data back to back
// from BaseOffset in catalogue order.

#include <cstdint>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "_MyFunc/LargeBlocks.h"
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

    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
    std::string_view FileName(std::size_t index) const;
};

// Empties the catalogue and zeroes its header fields.
void ClearXArc(TXArc& archive);

// Appends an entry, keeping Names and the entry's data position up to date.
void AppendEntry(TXArc& archive, std::string_view fileName, std::int32_t size, std::int32_t unknown);

// The "Type" of an entry: its extension with the dot, from the last "." of
// the name unless a "\" or ":" follows that dot; otherwise empty.
std::string_view EntryType(std::string_view fileName);
// The entry's name without its Type.
std::string_view EntryStem(std::string_view fileName);

// The catalogue of the named file, or the reason it could not be read (the
// text of the default error report when the file cannot be opened). A
// catalogue cut short is reported to the user and still returned. When the
// file opened but reading failed part-way, the entries read before the
// failure go to `partlyRead` when one is given (the window lists them).
Result<TXArc> LoadCatalogue(const std::string& path, std::optional<TXArc>* partlyRead = nullptr);

// Loads the catalogue of the named file into `archive`. False when the file
// cannot be opened (the catalogue is left as it was) or reading failed (the
// catalogue keeps what was read).
bool ReadXArc(const std::string& fileName, TXArc& archive);

}  // namespace morvek
