#pragma once
// Writing XMG bytes from a picture: the 28-byte header, then runs of 2x2
// tiles laid out as the reader lays them (bands of two rows, a band of an
// odd-width picture ending in a tile whose right column is not shown).

#include <cstdint>
#include <string>

#include "Xmg.h"
#include "_MyFunc/ByteWriter.h"
#include "imaging/Bitmap.h"

namespace morvek {

struct XmgFileHeader {
    std::int32_t Unknown1 = 0;
    std::uint8_t Red = 0, Green = 0, Blue = 0, Unknown2 = 0;
    std::int32_t Width = 0, Height = 0, ScanLineLength = 0, Unknown3 = 0, Unknown4 = 0;
};

XmgFileHeader HeaderOf(const TXMGFile& xmg);
void AppendXmgHeader(ByteWriter& out, const XmgFileHeader& header);
// The one-byte form when `twoBytes` is false (count < 64, kind < 3), else
// the two-byte form.
void AppendXmgRunHeader(ByteWriter& out, int kind, int count, bool twoBytes);

enum class XmgEncoding {
    // Every tile comes back exactly: fill runs for tiles in the fill colour,
    // luma/chroma groups where one reproduces the tile, RGB tiles elsewhere.
    Lossless,
    // Luma/chroma groups for every tile not in the fill colour: smaller.
    Lossy,
};

// The XMG of `picture` with the header fields of `header`, but for Width and
// Height, which the picture gives, and ScanLineLength, which follows the
// width when it was the row length (three bytes a pixel) of the old width.
std::string EncodeXmg(const Bitmap& picture, const XmgFileHeader& header, XmgEncoding encoding);

}  // namespace morvek
