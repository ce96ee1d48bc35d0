#pragma once
// A parsed .xmg picture: a 28-byte header, then runs of 2x2-pixel tiles.
// A run header of one byte (0x00-0xBF: kind = b0 >> 6, count = b0 & 0x3F)
// or two bytes (0xC0-0xFF: kind = (b0 >> 4) & 3, count = (b0 & 0x0F) * 256
// + b1). Kind 0: 6 bytes per tile (Y0..Y3, Cr, Cb); kind 1: no payload,
// fill colour; kind 2: 12 bytes per tile (four RGB pixels); kind 3: invalid.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/Notices.h"
#include "_MyFunc/PackedArray.h"

namespace morvek {

// Four pixels as R, G, B: top-left, top-right, bottom-left, bottom-right.
using XmgTile = std::array<std::uint8_t, 12>;

// One run in two bytes: an entry of one-byte runs must not cost more than a
// few bytes per byte. Its tiles (kinds 0 and 2) lie in the file's shared
// `Pixels`, after those of the runs before it; a kind-0 run's luma/chroma
// payload is its stretch of `Data`.
struct TXMGTiles {
    std::uint16_t OptCode : 2 = 0;
    std::uint16_t Count : 14 = 0;  // 0-4095
};
static_assert(sizeof(TXMGTiles) == 2, "a run record stays two bytes");

struct TXMGFile {
    std::int32_t Unknown1 = 0;
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    std::uint8_t Unknown2 = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t ScanLineLength = 0;
    std::int32_t Unknown3 = 0;
    std::int32_t Unknown4 = 0;
    PackedArray<std::uint8_t> Data;  // everything after the header
    std::vector<TXMGTiles> Tiles;    // one per run
    // Kinds 0 and 2: every run's Count tiles, run after run, as RGB. A run
    // cut short still has all its tiles (built from zero bytes).
    PackedArray<XmgTile> Pixels;
};

// Whether a run's tiles are stored in `Pixels`.
constexpr bool HasStoredTiles(const TXMGTiles& run)
{
    return run.OptCode == 0 || run.OptCode == 2;
}

// The tiles of each run in file order (empty for kinds 1 and 3).
std::vector<std::span<const XmgTile>> XmgRunPixels(const TXMGFile& xmg);

// A decoded run header: the run's kind, its tile count and whether the
// header took two bytes.
struct RunHeader {
    std::uint8_t Kind;
    std::int32_t Count;
    bool TwoBytes;
};

void ClearXMG(TXMGFile& xmg);
// Parses `bytes` into a cleared record, converting luma/chroma tiles to RGB.
// Reports go to `notices`: a beep for data of one byte, "Error
// XMGFile.Data length" for a run cut short (reading ends there).
void ReadXMG(ByteView bytes, TXMGFile& xmg, Notices& notices);
// Kind 3 is told as a beep and "Wrong OptCode !  Tile: " with the run index.
RunHeader DecodeOptCode(std::uint8_t b0, std::uint8_t b1, std::int32_t runIndex, Notices& notices);
// Full-range JFIF YCbCr to RGB for one group of six bytes, exact to the
// decimal coefficients, truncating toward zero after clamping to 0..255.
XmgTile ConvertYCbCrTile(const std::uint8_t* group);
// The same for `count` consecutive groups, many at once where the processor
// has vector instructions.
void ConvertYCbCrTiles(const std::uint8_t* groups, std::size_t count, XmgTile* tiles);
std::string XMGHeaderText(const TXMGFile& xmg);

}  // namespace morvek
