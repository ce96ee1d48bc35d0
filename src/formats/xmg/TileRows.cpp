// Tiles into a pair of bitmap rows: a tile's first six bytes (its top two
// pixels) go to the upper row, its last six to the lower one. Seen as
// 16-bit words a tile is a0 a1 a2 b0 b1 b2; the upper row takes the a
// words of consecutive tiles, the lower one the b words.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/xmg/TileRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "XmgBitmap.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void CopyTilesToRowPairHere(const XmgTile* tiles, std::size_t count, std::uint8_t* top, std::uint8_t* bottom)
{
    std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR  // one lane cannot be split into even and odd
    const hn::ScalableTag<std::uint16_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto* words = reinterpret_cast<const std::uint16_t*>(tiles->data());
    // Each interleaved load holds half a vector of tiles, a and b words alternating.
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d)> first[3], second[3];
        hn::LoadInterleaved3(d, words + 6 * i, first[0], first[1], first[2]);
        hn::LoadInterleaved3(d, words + 6 * i + 3 * lanes, second[0], second[1], second[2]);
        hn::StoreInterleaved3(hn::ConcatEven(d, second[0], first[0]), hn::ConcatEven(d, second[1], first[1]),
                              hn::ConcatEven(d, second[2], first[2]), d, reinterpret_cast<std::uint16_t*>(top + 6 * i));
        hn::StoreInterleaved3(hn::ConcatOdd(d, second[0], first[0]), hn::ConcatOdd(d, second[1], first[1]),
                              hn::ConcatOdd(d, second[2], first[2]), d,
                              reinterpret_cast<std::uint16_t*>(bottom + 6 * i));
    }
#endif
    for (; i < count; ++i) {
        std::memcpy(top + 6 * i, tiles[i].data(), 6);
        std::memcpy(bottom + 6 * i, tiles[i].data() + 6, 6);
    }
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(CopyTilesToRowPairHere);

void CopyTilesToRowPair(const XmgTile* tiles, std::size_t count, std::uint8_t* top, std::uint8_t* bottom)
{
    HWY_DYNAMIC_DISPATCH(CopyTilesToRowPairHere)(tiles, count, top, bottom);
}

}  // namespace morvek
#endif
