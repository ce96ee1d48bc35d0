#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TileKinds.h"
#include "Xmg.h"

namespace morvek {

namespace {

// Built through the reader's own conversion so that the two cannot
// disagree. No two of the 65,536 chroma pairs give the same differences, so
// a tile whose four pixels share their channel differences has at most one
// pair that can give it back.
class ChromaTable {
public:
    ChromaTable() : entries_(std::make_unique<std::int32_t[]>(kChannelDifferences * kChannelDifferences))
    {
        for (int cr = 0; cr < 256; ++cr)
            for (int cb = 0; cb < 256; ++cb) {
                // Luma 0 shows an offset when it is positive, luma 255 when it is not.
                const std::uint8_t group[6] = {
                    0, 255, 0, 0, static_cast<std::uint8_t>(cr), static_cast<std::uint8_t>(cb)};
                const XmgTile tile = ConvertYCbCrTile(group);
                std::array<int, 3> offset;
                for (std::size_t c = 0; c < 3; ++c)
                    offset[c] = tile[c] > 0 ? tile[c] : tile[3 + c] - 255;
                const int redMinusGreen = offset[0] - offset[1];
                const int blueMinusGreen = offset[2] - offset[1];
                if (std::abs(redMinusGreen) > 255 || std::abs(blueMinusGreen) > 255)
                    continue;  // no pixel has such differences
                entries_[static_cast<std::size_t>((redMinusGreen + 255) * kChannelDifferences + blueMinusGreen + 255)] =
                    cr | cb << 8 | (offset[0] + 256) << 16;
            }
    }

    const std::int32_t* Entries() const { return entries_.get(); }

private:
    std::unique_ptr<std::int32_t[]> entries_;
};

}  // namespace

const std::int32_t* ChromaByDifferences()
{
    static const ChromaTable table;
    return table.Entries();
}

// All four pixels of a tile that a group gives back differ from a common
// grey by the same chroma offsets, so they share their channel differences,
// which name the only chroma pair that can do; its red offset must leave
// every luma within 0..255.
TileKind ClassifyTile(const std::uint8_t* upper, const std::uint8_t* lower, const std::uint8_t fill[3],
                      std::uint8_t* group)
{
    const std::uint8_t* const pixels[4] = {upper, upper + 3, lower, lower + 3};
    bool isFill = true;
    for (const std::uint8_t* p : pixels)
        isFill = isFill && std::memcmp(p, fill, 3) == 0;
    if (isFill)
        return TileKind::Fill;
    const int redMinusGreen = upper[0] - upper[1];
    const int blueMinusGreen = upper[2] - upper[1];
    for (const std::uint8_t* p : pixels)
        if (p[0] - p[1] != redMinusGreen || p[2] - p[1] != blueMinusGreen)
            return TileKind::Other;
    const std::int32_t entry = ChromaByDifferences()[static_cast<std::size_t>(
        (redMinusGreen + 255) * kChannelDifferences + blueMinusGreen + 255)];
    if (entry == 0)
        return TileKind::Other;
    const int red = (entry >> 16) - 256;
    for (std::size_t k = 0; k < 4; ++k) {
        const int luma = pixels[k][0] - red;
        if (luma < 0 || luma > 255)
            return TileKind::Other;
        group[k] = static_cast<std::uint8_t>(luma);
    }
    group[4] = static_cast<std::uint8_t>(entry & 0xFF);
    group[5] = static_cast<std::uint8_t>(entry >> 8 & 0xFF);
    return TileKind::ExactGroup;
}

}  // namespace morvek
