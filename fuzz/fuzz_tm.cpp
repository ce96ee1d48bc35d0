// The TM reader, every numbered image drawn with and without mipmaps, and
// both texts, on arbitrary bytes.

#include <cstdint>

#include "formats/tm/Tm.h"
#include "formats/tm/TmPicture.h"

namespace {
// Large images are legal, but drawing huge pictures per input would starve
// the search; the builder's own limits are tested apart.
constexpr std::int64_t kMostPixels = 1 << 20;
constexpr std::int32_t kMostImages = 16;
// Every announced level adds four rows, so a huge count alone asks for a
// bitmap of hundreds of megabytes; the unit tests cover that layout.
constexpr std::int32_t kMostLevels = 64;

bool SmallEnough(const morvek::TTMFile& tm)
{
    for (const morvek::TTMChunks& chunk : tm.Chunks)
        if (std::int64_t{chunk.Body.Width} * chunk.Body.Height > kMostPixels || chunk.Body.MipCount > kMostLevels)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    morvek::TTMFile tm;
    morvek::ReadTM(morvek::ByteView(data, size), tm);
    (void)morvek::TMHeaderText(tm);
    (void)morvek::TMInfoText(tm);
    if (!SmallEnough(tm))
        return 0;
    for (std::int32_t number = 0; number <= tm.ImageCount + 1 && number <= kMostImages; ++number) {
        for (bool mipmaps : {false, true}) {
            morvek::TmChoice choice;
            (void)morvek::TMToBitmap(tm, number, mipmaps, choice);
        }
    }
    return 0;
}
