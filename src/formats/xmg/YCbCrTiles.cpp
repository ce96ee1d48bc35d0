// Luma/chroma groups to RGB tiles, many tiles at once, with the same exact
// integer arithmetic as ConvertYCbCrTile: each chroma term is the floor of
// an exact product in millionths, the division done through a float
// estimate that an integer remainder check corrects.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/xmg/YCbCrTiles.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Xmg.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<std::int32_t>;
using V32 = hn::Vec<D32>;

// floor(n / 10^6) for |n| < 2.5 * 10^8.
HWY_INLINE V32 FloorMillionths(D32 d, V32 n)
{
    constexpr std::int32_t kBias = 256;  // keeps the dividend positive
    const V32 million = hn::Set(d, 1'000'000);
    const V32 biased = hn::Add(n, hn::Set(d, kBias * 1'000'000));
    const hn::Rebind<float, D32> df;
    // Off by at most one either way; the remainder tells which.
    V32 quotient = hn::ConvertTo(d, hn::Mul(hn::ConvertTo(df, biased), hn::Set(df, 1e-6f)));
    const V32 remainder = hn::Sub(biased, hn::Mul(quotient, million));
    quotient = hn::Add(quotient, hn::VecFromMask(d, hn::Lt(remainder, hn::Zero(d))));
    quotient = hn::Sub(quotient, hn::VecFromMask(d, hn::Gt(remainder, hn::Set(d, 999'999))));
    return hn::Sub(quotient, hn::Set(d, kBias));
}

HWY_INLINE V32 Channel(D32 d, V32 y, V32 offset)
{
    return hn::Min(hn::Max(hn::Add(y, offset), hn::Zero(d)), hn::Set(d, 255));
}

// Four bytes, lowest first, as one 32-bit lane.
HWY_INLINE V32 Pack(V32 b0, V32 b1, V32 b2, V32 b3)
{
    return hn::Or(hn::Or(b0, hn::ShiftLeft<8>(b1)), hn::Or(hn::ShiftLeft<16>(b2), hn::ShiftLeft<24>(b3)));
}

void ConvertYCbCrTilesHere(const std::uint8_t* groups, std::size_t count, XmgTile* tiles)
{
    const D32 d;
    const hn::RebindToUnsigned<D32> du;
    // A group is three 16-bit words: Y0 Y1, Y2 Y3, Cr Cb.
    const hn::Rebind<std::uint16_t, D32> d16;
    const std::size_t lanes = hn::Lanes(d);
    const V32 low = hn::Set(d, 0xFF);
    const V32 half = hn::Set(d, 128);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        hn::Vec<decltype(d16)> words01, words23, chroma;
        hn::LoadInterleaved3(d16, reinterpret_cast<const std::uint16_t*>(groups + 6 * i), words01, words23, chroma);
        const V32 y01 = hn::BitCast(d, hn::PromoteTo(du, words01));
        const V32 y23 = hn::BitCast(d, hn::PromoteTo(du, words23));
        const V32 crcb = hn::BitCast(d, hn::PromoteTo(du, chroma));
        const V32 y[4] = {hn::And(y01, low), hn::ShiftRight<8>(y01), hn::And(y23, low), hn::ShiftRight<8>(y23)};
        const V32 cr = hn::Sub(hn::And(crcb, low), half);
        const V32 cb = hn::Sub(hn::ShiftRight<8>(crcb), half);
        const V32 red = FloorMillionths(d, hn::Mul(cr, hn::Set(d, 1'402'000)));
        const V32 green =
            FloorMillionths(d, hn::Add(hn::Mul(cb, hn::Set(d, -344'136)), hn::Mul(cr, hn::Set(d, -714'136))));
        const V32 blue = FloorMillionths(d, hn::Mul(cb, hn::Set(d, 1'772'000)));
        V32 rgb[12];
        for (int k = 0; k < 4; ++k) {
            rgb[3 * k] = Channel(d, y[k], red);
            rgb[3 * k + 1] = Channel(d, y[k], green);
            rgb[3 * k + 2] = Channel(d, y[k], blue);
        }
        hn::StoreInterleaved3(hn::BitCast(du, Pack(rgb[0], rgb[1], rgb[2], rgb[3])),
                              hn::BitCast(du, Pack(rgb[4], rgb[5], rgb[6], rgb[7])),
                              hn::BitCast(du, Pack(rgb[8], rgb[9], rgb[10], rgb[11])), du,
                              reinterpret_cast<std::uint32_t*>(tiles[i].data()));
    }
    for (; i < count; ++i)
        tiles[i] = ConvertYCbCrTile(groups + 6 * i);
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(ConvertYCbCrTilesHere);

void ConvertYCbCrTiles(const std::uint8_t* groups, std::size_t count, XmgTile* tiles)
{
    HWY_DYNAMIC_DISPATCH(ConvertYCbCrTilesHere)(groups, count, tiles);
}

}  // namespace morvek
#endif
