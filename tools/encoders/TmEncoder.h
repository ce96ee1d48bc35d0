#pragma once
// Writes TM bytes: the 20-byte header and chunk trees in depth-first order,
// each chunk as begin marker, type, two unknowns (and one more in Version 2
// files), body, back marker, child count and children. Every field can be
// set, so damaged containers can be written too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RgbPicture.h"

namespace morvek::encoders {

constexpr std::int32_t kImageChunk = 50000000;
constexpr std::int32_t kPaletteChunk = 50000002;

struct TmChunkSpec {
    std::int32_t type = 0;
    std::uint32_t beginMarker = 0xF0F0F0F0u;
    std::uint32_t backMarker = 0x0F0F0F0Fu;
    std::uint8_t unknown6 = 0;
    // Palette: three 16-bit components per colour.
    std::vector<std::array<std::uint16_t, 3>> palette;
    // Image: the name is written with a terminating zero byte.
    std::string name;
    std::int32_t width = 0, height = 0, mipCount = 0;
    std::vector<std::vector<std::uint8_t>> levels;
    std::vector<TmChunkSpec> children;
    std::optional<std::int32_t> childCount;  // else the number of children
};

struct TmFileSpec {
    std::string identifier = "BIFF";
    std::int32_t version = 3;
    std::int32_t unknown1 = 0;
    std::int32_t unknown2 = 0;
    std::optional<std::int32_t> chunkCount;  // else the number of chunks
    std::vector<TmChunkSpec> chunks;
};

std::string BuildTm(const TmFileSpec& file);

TmChunkSpec PaletteChunk(std::vector<std::array<std::uint16_t, 3>> colours);
// An image chunk with `mipCount` levels of the given indices (level k is
// w >> k by h >> k, filled by `index(x, y, k)`).
template <class IndexAt>
TmChunkSpec ImageChunk(std::string name, std::int32_t w, std::int32_t h, std::int32_t mipCount, IndexAt index)
{
    TmChunkSpec chunk;
    chunk.type = kImageChunk;
    chunk.name = std::move(name);
    chunk.width = w;
    chunk.height = h;
    chunk.mipCount = mipCount;
    for (std::int32_t k = 0; k < mipCount && w * h > 0; ++k, w /= 2, h /= 2) {
        std::vector<std::uint8_t> level(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                level[static_cast<std::size_t>(y) * w + x] = index(x, y, k);
        chunk.levels.push_back(std::move(level));
    }
    return chunk;
}

// A 6x6x6 colour cube palette (216 colours) and a picture quantised to it,
// with every mipmap level down to 1 x 1 made by averaging 2 x 2 pixels.
TmChunkSpec ColourCubePalette();
TmChunkSpec EncodeTmImage(std::string name, const RgbPicture& picture);

}  // namespace morvek::encoders
