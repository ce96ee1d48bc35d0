// The XMG and TM encoders on small pictures made from the input. A lossless
// XMG draws back as the picture itself, a lossy one as a picture of its
// size. A TM texture takes the picture into its first image; drawn back it
// is the picture itself when the palette is the image's own and holds every
// colour of the picture, else a picture of its size; its mipmap levels draw
// too. A second image drawing with the same palette draws at its size, and
// as it did when that palette is kept. A palette past 256 colours is refused, and only it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Colours.h"
#include "Fail.h"
#include "PicturePlan.h"
#include "fixtures/TmEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/tm/TmEncode.h"

namespace {

using morvek::fuzz::Fail;

using morvek::Bitmap;
using morvek::fuzz::ColourCount;
using morvek::fuzz::PicturePlan;

// A whole picture of the widest and tallest size in RGB, and its header.
constexpr std::size_t kLargestInput = std::size_t{64} << 10;
constexpr std::int32_t kLongestPalette = 256;

bool SameSize(const Bitmap& a, const Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    return SameSize(a, b) && std::memcmp(a.Bytes(), b.Bytes(), a.ByteCount()) == 0;
}

std::unique_ptr<Bitmap> Drawn(morvek::EntryKind kind, const std::string& bytes, morvek::PictureChoice choice)
{
    morvek::DecodeRequest request;
    request.choice = choice;
    return morvek::DecodeEntry(kind, morvek::AsBytes(bytes), request).picture.bitmap;
}

void CheckXmg(const PicturePlan& plan)
{
    const morvek::XmgEncoding encoding = plan.lossy ? morvek::XmgEncoding::Lossy : morvek::XmgEncoding::Lossless;
    const std::unique_ptr<Bitmap> back =
        Drawn(morvek::EntryKind::Xmg, morvek::EncodeXmg(*plan.picture, plan.xmgHeader, encoding), {});
    if (!back || !SameSize(*back, *plan.picture))
        Fail("the XMG does not draw back at the picture's size");
    if (!plan.lossy && !SamePixels(*back, *plan.picture))
        Fail("the lossless XMG draws back other pixels");
}

// A texture of a grey palette and an image drawing with it (two with a
// shared palette), written by the fixture writers.
std::string Texture(const PicturePlan& plan)
{
    std::vector<std::array<std::uint16_t, 3>> greys;
    for (std::int32_t i = 0; i < plan.paletteLength; ++i)
        greys.push_back({static_cast<std::uint16_t>(i % 256), static_cast<std::uint16_t>(i % 256),
                         static_cast<std::uint16_t>(i % 256)});
    morvek::fixtures::TmFileSpec texture;
    texture.version = plan.tmVersion2 ? 2 : 3;
    const auto diagonal = [](int x, int y, int) { return x + y; };
    texture.chunks = {morvek::fixtures::PaletteChunk(greys),
                      morvek::fixtures::ImageChunk("picture", 8, 6, plan.mipLevels, diagonal)};
    if (plan.sharedPalette)
        texture.chunks.push_back(morvek::fixtures::ImageChunk("other", 4, 4, 1, diagonal));
    return morvek::fixtures::BuildTm(texture);
}

void CheckTm(const PicturePlan& plan)
{
    morvek::Notices notices;
    const std::string before = Texture(plan);
    const morvek::SharedPalette shared =
        plan.keepPalette ? morvek::SharedPalette::Keep : morvek::SharedPalette::Requantise;
    const morvek::Result<std::string> texture =
        morvek::ReplaceTmImage(morvek::AsBytes(before), 1, *plan.picture, shared, notices);
    if (plan.paletteLength > kLongestPalette) {
        if (texture)
            Fail("took a palette of " + std::to_string(plan.paletteLength) + " colours");
        return;
    }
    if (!texture)
        Fail("refused the picture: " + texture.Reason());
    const std::unique_ptr<Bitmap> back = Drawn(morvek::EntryKind::Tm, *texture, {1, false});
    if (!back || !SameSize(*back, *plan.picture))
        Fail("the TM image does not draw back at the picture's size");
    const bool exact =
        !plan.sharedPalette && ColourCount(*plan.picture) <= static_cast<std::size_t>(plan.paletteLength);
    if (exact && !SamePixels(*back, *plan.picture))
        Fail("the TM image draws back other pixels though the palette holds every colour");
    if (!Drawn(morvek::EntryKind::Tm, *texture, {1, true}))
        Fail("the TM image does not draw with its mipmap levels");
    if (!plan.sharedPalette)
        return;
    // The other image is redrawn in a palette chosen again, or left as it
    // was with the palette kept.
    const std::unique_ptr<Bitmap> other = Drawn(morvek::EntryKind::Tm, *texture, {2, true});
    const std::unique_ptr<Bitmap> was = Drawn(morvek::EntryKind::Tm, before, {2, true});
    if (!other || !SameSize(*other, *was))
        Fail("the other image drawing with the palette does not draw at its size");
    if (plan.keepPalette && !SamePixels(*other, *was))
        Fail("the other image changed though the palette was kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    const PicturePlan plan = morvek::fuzz::DecodePicturePlan(morvek::ByteView(data, size));
    CheckXmg(plan);
    CheckTm(plan);
    return 0;
}
