// Tile kinds for many tiles at once, with the same rules as ClassifyTile:
// one tile a 32-bit lane, its six words (three in each row) loaded
// interleaved, and the chroma pair gathered from the table of channel
// differences.

#undef HWY_TARGET_INCLUDE
// foreach_target.h compiles this file again for each target Highway supports, so this path must
// name this very file.
#define HWY_TARGET_INCLUDE "formats/xmg/TileKinds.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "TileKinds.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<std::int32_t>;
using V32 = hn::Vec<D32>;
using M32 = hn::Mask<D32>;

// A pixel pair as three 16-bit words: R0 G0, B0 R1, G1 B1.
struct PixelPair {
    // Each lane holds one tile's 16-bit word, zero-extended to 32 bits, so High needs no mask.
    V32 word[3];

    // k picks the left (0) or right (1) pixel. With the bytes R0 G0 B0 R1 G1 B1 read
    // little-endian, R1 is the upper byte of the second word.
    V32 Red(int k) const { return k == 0 ? Low(word[0]) : High(word[1]); }
    V32 Green(int k) const { return k == 0 ? High(word[0]) : Low(word[2]); }
    V32 Blue(int k) const { return k == 0 ? Low(word[1]) : High(word[2]); }

    static V32 Low(V32 w) { return hn::And(w, hn::Set(D32(), 0xFF)); }
    static V32 High(V32 w) { return hn::ShiftRight<8>(w); }
};

// Reads 6 * Lanes bytes: lane n gets the three words of the tile at bytes 6n to 6n+5.
HWY_INLINE PixelPair LoadPairs(const std::uint8_t* bytes)
{
    const D32 d;
    const hn::RebindToUnsigned<D32> du;
    const hn::Rebind<std::uint16_t, D32> d16;
    hn::Vec<decltype(d16)> w0, w1, w2;
    hn::LoadInterleaved3(d16, reinterpret_cast<const std::uint16_t*>(bytes), w0, w1, w2);
    return {{hn::BitCast(d, hn::PromoteTo(du, w0)), hn::BitCast(d, hn::PromoteTo(du, w1)),
             hn::BitCast(d, hn::PromoteTo(du, w2))}};
}

// True in lanes where all three words are equal, that is, where both pixels of the pair match.
HWY_INLINE M32 SameWords(const PixelPair& pair, const V32 (&words)[3])
{
    return hn::And(hn::And(hn::Eq(pair.word[0], words[0]), hn::Eq(pair.word[1], words[1])),
                   hn::Eq(pair.word[2], words[2]));
}

void ClassifyTilesHere(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t count,
                       const std::uint8_t fill[3], TileKind* kinds, std::uint8_t* groups)
{
    const D32 d;
    const hn::Rebind<std::uint16_t, D32> d16;
    const hn::Rebind<std::uint8_t, D32> d8;
    const std::size_t lanes = hn::Lanes(d);
    const std::int32_t* const chroma = ChromaByDifferences();
    // The fill colour laid out as a pair of identical pixels; fill (10, 20, 30) gives the words
    // 5130, 2590 and 7700.
    const V32 fillWords[3] = {hn::Set(d, fill[0] | fill[1] << 8), hn::Set(d, fill[2] | fill[0] << 8),
                              hn::Set(d, fill[1] | fill[2] << 8)};
    const V32 bias = hn::Set(d, 255);
    const V32 notByte = hn::Set(d, ~0xFF);
    std::size_t i = 0;
    // Only whole vectors go through this loop; the tiles left over go to the scalar loop at the
    // end.
    for (; i + lanes <= count; i += lanes) {
        const PixelPair pairs[2] = {LoadPairs(upper + 6 * i), LoadPairs(lower + 6 * i)};
        const M32 isFill = hn::And(SameWords(pairs[0], fillWords), SameWords(pairs[1], fillWords));

        // The top-left pixel's differences pick the table entry. A group has one chroma pair for
        // all four pixels, so mismatch becomes non-zero in any lane where another pixel's
        // differences differ.
        const V32 redMinusGreen = hn::Sub(pairs[0].Red(0), pairs[0].Green(0));
        const V32 blueMinusGreen = hn::Sub(pairs[0].Blue(0), pairs[0].Green(0));
        V32 mismatch = hn::Zero(d);
        for (const PixelPair& pair : pairs)
            for (int k = 0; k < 2; ++k) {
                mismatch = hn::Or(mismatch, hn::Xor(hn::Sub(pair.Red(k), pair.Green(k)), redMinusGreen));
                mismatch = hn::Or(mismatch, hn::Xor(hn::Sub(pair.Blue(k), pair.Green(k)), blueMinusGreen));
            }
        // Differences of 0 and 0 give (0 + 255) * 511 + 255 = 130560.
        const V32 index = hn::Add(hn::Mul(hn::Add(redMinusGreen, bias), hn::Set(d, kChannelDifferences)),
                                  hn::Add(blueMinusGreen, bias));
        const V32 entry = hn::GatherIndex(d, chroma, index);
        // Subtracting the red offset from each pixel's red gives that pixel's luma.
        const V32 red = hn::Sub(hn::ShiftRight<16>(entry), hn::Set(d, 256));
        V32 luma[4];
        V32 outside = mismatch;
        for (int k = 0; k < 4; ++k) {
            luma[k] = hn::Sub(pairs[k / 2].Red(k % 2), red);
            // Any luma below 0 or above 255 sets bits above the low byte; two's complement makes
            // negatives count too.
            outside = hn::Or(outside, hn::And(luma[k], notByte));
        }
        // AndNot negates its first mask, so a tile is exact where its entry is non-zero and no
        // luma fell outside 0..255.
        const M32 exact = hn::AndNot(hn::Eq(entry, hn::Zero(d)), hn::Eq(outside, hn::Zero(d)));
        // Fill takes precedence over an exact group when both hold.
        const V32 kind =
            hn::IfThenElse(isFill, hn::Set(d, static_cast<std::int32_t>(TileKind::Fill)),
                           hn::IfThenElse(exact, hn::Set(d, static_cast<std::int32_t>(TileKind::ExactGroup)),
                                          hn::Set(d, static_cast<std::int32_t>(TileKind::Other))));
        // TileKind is one byte, so the narrowed kinds are stored straight into the array.
        hn::StoreU(hn::DemoteTo(d8, kind), d8, reinterpret_cast<std::uint8_t*>(kinds + i));

        // Lumas outside 0..255 belong to tiles whose group is of no use.
        const V32 lumas01 = hn::Or(PixelPair::Low(luma[0]), hn::ShiftLeft<8>(PixelPair::Low(luma[1])));
        const V32 lumas23 = hn::Or(PixelPair::Low(luma[2]), hn::ShiftLeft<8>(PixelPair::Low(luma[3])));
        // The low half of the entry holds Cr, then Cb. Stored as one word, it ends each tile's six
        // bytes after Y0 to Y3.
        const V32 chromaPair = hn::And(entry, hn::Set(d, 0xFFFF));
        hn::StoreInterleaved3(hn::DemoteTo(d16, lumas01), hn::DemoteTo(d16, lumas23), hn::DemoteTo(d16, chromaPair),
                              d16, reinterpret_cast<std::uint16_t*>(groups + 6 * i));
    }
    // The fewer than Lanes tiles left over take the scalar ClassifyTile, under the same rules.
    for (; i < count; ++i)
        kinds[i] = ClassifyTile(upper + 6 * i, lower + 6 * i, fill, groups + 6 * i);
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

// Builds the table of this function's per-target versions.
HWY_EXPORT(ClassifyTilesHere);

void ClassifyTiles(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t count, const std::uint8_t fill[3],
                   TileKind* kinds, std::uint8_t* groups)
{
    // Calls the version that suits the running processor best.
    HWY_DYNAMIC_DISPATCH(ClassifyTilesHere)(upper, lower, count, fill, kinds, groups);
}

}  // namespace morvek
#endif
