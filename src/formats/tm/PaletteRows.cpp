// Palette expansion a vector of indices at a time: one byte-table lookup
// per channel, the three channels then interleaved into RGB.

#undef HWY_TARGET_INCLUDE
// HWY_TARGET_INCLUDE names this same file, so that foreach_target.h compiles the code between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once for each SIMD target, while the HWY_ONCE part
// below is compiled a single time.
#define HWY_TARGET_INCLUDE "formats/tm/PaletteRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "PaletteRows.h"
#include "imaging/ByteTable-inl.h"

HWY_BEFORE_NAMESPACE();
namespace morvek::HWY_NAMESPACE {

std::size_t ExpandKnownIndicesHere(const std::uint8_t* indices, std::size_t count, const PaletteChannels& palette,
                                   std::uint8_t* rgb)
{
    // With no colours every index lacks one, so nothing is written; returning here also keeps
    // known - 1 from wrapping to 255 below.
    if (palette.known == 0)
        return 0;
    using D = hn::ScalableTag<std::uint8_t>;
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const ByteTable<D> red = LoadByteTable(d, palette.red.data());
    const ByteTable<D> green = LoadByteTable(d, palette.green.data());
    const ByteTable<D> blue = LoadByteTable(d, palette.blue.data());
    const auto lastKnown = hn::Set(d, static_cast<std::uint8_t>(palette.known - 1));
    const bool allKnown = palette.known == 256;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::LoadU(d, indices + i);
        // An index has a colour when min(index, known - 1) equals it. With 16 colours, lastKnown
        // is 15 and index 20 gives min 15, so the loop stops before that whole vector. A full
        // palette of 256 skips the test, since every byte has a colour.
        if (!allKnown && !hn::AllTrue(d, hn::Eq(hn::Min(v, lastKnown), v)))
            break;
        const ByteIndex<D> index = SplitIndex(d, v);
        hn::StoreInterleaved3(LookUp(red, index), LookUp(green, index), LookUp(blue, index), d, rgb + 3 * i);
    }
    // Only whole vectors are written, so the caller resumes at i for the leftover tail and for any
    // vector that stopped the loop.
    return i;
}

}  // namespace morvek::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(ExpandKnownIndicesHere);

// Colours past 256 are dropped; table entries from known on stay zero.
PaletteChannels::PaletteChannels(const std::vector<TmColor>& palette)
    : known(std::min<std::size_t>(palette.size(), 256))
{
    for (std::size_t v = 0; v < known; ++v) {
        red[v] = palette[v].Red;
        green[v] = palette[v].Green;
        blue[v] = palette[v].Blue;
    }
}

std::size_t ExpandKnownIndices(const std::uint8_t* indices, std::size_t count, const PaletteChannels& palette,
                               std::uint8_t* rgb)
{
    // Highway picks, at run time, the best compiled target the CPU supports.
    return HWY_DYNAMIC_DISPATCH(ExpandKnownIndicesHere)(indices, count, palette, rgb);
}

}  // namespace morvek
#endif
