#pragma once
// Writes XMG bytes: the header and runs of 2x2 tiles. Tiles in the fill
// colour become fill runs (kind 1); tiles whose four pixels share one
// colour tone become luma/chroma groups (kind 0); the others are stored as
// RGB (kind 2).

#include <cstdint>
#include <string>

#include "RgbPicture.h"

namespace morvek::encoders {

struct XmgHeaderFields {
    std::int32_t unknown1 = 3;
    std::uint8_t red = 0, green = 0, blue = 0, unknown2 = 0;
    std::int32_t width = 0, height = 0, scanLineLength = 0, unknown3 = 0, unknown4 = 0;
};

std::string XmgHeader(const XmgHeaderFields& header);
// A run header: the one-byte form when `twoBytes` is false (count < 64,
// kind < 3), else the two-byte form.
std::string XmgRunHeader(int kind, int count, bool twoBytes);

enum class XmgTileKinds { Mixed, LumaChromaOnly };

std::string EncodeXmg(const RgbPicture& picture, const std::uint8_t fill[3], XmgTileKinds kinds = XmgTileKinds::Mixed);

}  // namespace morvek::encoders
