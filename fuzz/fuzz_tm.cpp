// The TM reader, every numbered image drawn with and without mipmaps, and
// both texts, on arbitrary bytes; every picture is built, up to the bitmap
// limit (the small target: up to its own few thousand pixels).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzBudget.h"
#include "formats/DecodeEntry.h"
#include "formats/tm/TmPicture.h"

namespace {

// Each image may be a full-size bitmap; drawing thousands of them per input
// would only repeat the same work.
constexpr std::int32_t kMostImages = 8;

// Whether the picture of image `number` is one this target builds. Its
// levels stack below each other with gaps of a few rows, so the stacked
// height stays below twice the image's plus those gaps.
bool BuildsImage(const morvek::TTMFile& tm, const std::vector<morvek::TmChoice>& images, std::int32_t number,
                 bool withMipmaps)
{
    const std::size_t chunk = number >= 1 && static_cast<std::size_t>(number) <= images.size()
                                  ? static_cast<std::size_t>(images[static_cast<std::size_t>(number - 1)].ImageIndex)
                                  : 1;
    if (chunk >= tm.Chunks.size())
        return true;
    const morvek::TTMChunkSecond& image = tm.Chunks[chunk].Body;
    const std::int64_t height = std::max(image.Height, 0);
    const std::int64_t levels = withMipmaps ? std::max(image.MipCount, 0) : 1;
    return morvek::fuzz::BuildsPicture(image.Width, 2 * height + 4 * levels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > morvek::fuzz::kLargestInput)
        return 0;
    const morvek::EntryFormat& texture = morvek::FormatOf(morvek::EntryKind::Tm);
    morvek::DecodeRequest request;
    request.drawPicture = false;
    (void)morvek::DecodeEntry(morvek::EntryKind::Tm, morvek::ByteView(data, size), request);
    request.chunkList = true;
    const morvek::ParsedEntry parsed =
        morvek::DecodeEntry(morvek::EntryKind::Tm, morvek::ByteView(data, size), request).parsed;
    const morvek::TTMFile& tm = std::get<morvek::TTMFile>(parsed);
    const std::vector<morvek::TmChoice> images = morvek::TmNumberedImages(tm);
    const auto draw = [&](std::int32_t number, bool mipmaps) {
        if (BuildsImage(tm, images, number, mipmaps))
            (void)texture.draw(parsed, {number, mipmaps});
    };
    for (bool mipmaps : {false, true}) {
        for (std::int32_t number = 1; number <= tm.ImageCount && number <= kMostImages; ++number)
            draw(number, mipmaps);
        draw(tm.ImageCount + 1, mipmaps);
    }
    return 0;
}
