#pragma once
// What the encoder makes of each 2x2 tile of a picture: a tile in the fill
// colour, one that a luma/chroma group gives back exactly, or another. A
// tile is read as its upper and its lower pixel pair, six bytes each.

#include <cstddef>
#include <cstdint>

namespace morvek {

// The values are the kinds of the runs such tiles go into when nothing may
// be lost.
enum class TileKind : std::uint8_t { ExactGroup = 0, Fill = 1, Other = 2 };

// The one chroma pair whose offsets give a pair of channel differences (red
// minus green, blue minus green; each -255..255), at
// (redMinusGreen + 255) * 511 + blueMinusGreen + 255: Cr in the low byte, Cb
// in the next and the red offset plus 256 in the upper half; 0 where no
// pair gives the differences.
const std::int32_t* ChromaByDifferences();
constexpr std::int32_t kChannelDifferences = 511;

// The tile's kind; for an exact group also its six bytes in `group` (Y0 to
// Y3, Cr, Cb), which otherwise hold nothing of use.
TileKind ClassifyTile(const std::uint8_t* upper, const std::uint8_t* lower, const std::uint8_t fill[3],
                      std::uint8_t* group);
// The same for `count` tiles side by side (six bytes a tile in each row),
// many at once where the processor has vector instructions: a kind each in
// `kinds`, six bytes each in `groups`.
void ClassifyTiles(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t count, const std::uint8_t fill[3],
                   TileKind* kinds, std::uint8_t* groups);

}  // namespace morvek
