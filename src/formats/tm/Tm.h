#pragma once
// A parsed .tm texture container: a 20-byte header ("BIFF", Version,
// Unknown1, Unknown2, ChunkCount) and a tree of chunks, kept flat in
// depth-first order. Palette chunks hold colours, image chunks a named
// picture of palette indices with its mipmap levels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Notices.h"

namespace morvek {

constexpr std::int32_t kTmImageChunk = 50000000;
constexpr std::int32_t kTmPaletteChunk = 50000002;
constexpr std::uint32_t kTmBeginMarker = 0xF0F0F0F0u;
constexpr std::uint32_t kTmBackMarker = 0x0F0F0F0Fu;
// Chunks nested deeper than this fail like a damaged chunk.
constexpr std::int32_t kTmMaxDepth = 1024;

struct TmColor {
    std::uint8_t Red, Green, Blue;
};

struct TTMChunkSecond {
    std::int32_t Unknown5 = 0;  // only in files of Version 2
    std::vector<TmColor> Palette;
    std::string Name;
    std::uint8_t Unknown6 = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t MipCount = 0;  // levels announced
    // The levels that hold bytes, level 0 first. A level may be shorter than
    // its width x height when the data ended inside it; the missing bytes,
    // and every announced level past these, count as zero bytes.
    std::vector<std::vector<std::uint8_t>> Mips;
    std::int32_t DataOffset = 0;  // position just after the chunk's 16-byte header
};

struct TTMChunks {
    std::uint32_t BeginMarker = 0;
    std::int32_t ChunkType = 0;
    std::int32_t Unknown3 = 0;
    std::int32_t Unknown4 = 0;
    TTMChunkSecond Body;
    std::uint32_t BackMarker = 0;
    std::int32_t ChildCount = 0;
    std::int32_t Level = 0;  // 1 for top-level chunks
};

struct TTMFile {
    std::array<char, 4> Identifier{};
    std::int32_t Version = 0;
    std::int32_t Unknown1 = 0;
    std::int32_t Unknown2 = 0;
    std::int32_t ChunkCount = 0;
    std::vector<TTMChunks> Chunks;
    // Image chunks after the first palette chunk.
    std::int32_t ImageCount = 0;
};

void ClearTM(TTMFile& tm);
// Parses `bytes` into `tm` (cleared first). Damaged structure is told in a
// message to `notices` and reading stops; the record keeps what was read.
void ReadTM(ByteView bytes, TTMFile& tm, Notices& notices);

}  // namespace morvek
