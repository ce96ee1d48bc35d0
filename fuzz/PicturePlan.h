#pragma once
// What fuzz_picture_encode reads from its input: a small picture and the
// entries it goes into. make_fuzz_seeds writes its seeds with the same
// layout:
//   U16 width - 1, U8 height - 1 (up to kWidest and kTallest), U8 flags (1:
//   lossy XMG, 2: a few colours, 4: a TM of Version 2, 8: a second TM image
//   drawing with the same palette, 16: that palette kept), U8 TM palette
//   length - 2, the XMG header's fields (I32 Unknown1, U8 fill red, green,
//   blue, U8 Unknown2, I32 ScanLineLength, Unknown3, Unknown4), U8 TM mipmap
//   levels; then, with a few colours, U8 count - 1 and that many RGB colours
//   (up to kMostFewColours) and a U8 colour number per pixel, else RGB bytes
//   per pixel. Missing bytes read as zeros.

#include <cstdint>
#include <memory>
#include <vector>

#include "_MyFunc/ByteCursor.h"
#include "_MyFunc/ByteWriter.h"
#include "formats/xmg/XmgEncode.h"
#include "imaging/Bitmap.h"

namespace morvek::fuzz {

#ifdef MORVEK_FUZZ_SMALL
// Pictures of up to 128 pixels, so that thousands of inputs a second are
// encoded.
constexpr std::int32_t kWidest = 16;
constexpr std::int32_t kTallest = 8;
#else
// Wide enough for a run of more tiles than one run header counts.
constexpr std::int32_t kWidest = 512;
constexpr std::int32_t kTallest = 32;
#endif
constexpr std::int32_t kMostFewColours = 8;
constexpr std::int32_t kMostMipLevels = 4;

struct PicturePlan {
    std::unique_ptr<Bitmap> picture;
    bool lossy = false;
    bool fewColours = false;
    bool tmVersion2 = false;
    bool sharedPalette = false;
    bool keepPalette = false;        // a shared palette stays as it is
    std::int32_t paletteLength = 2;  // 2 to 257: a palette past 256 colours is refused
    std::int32_t mipLevels = 1;
    XmgFileHeader xmgHeader;
};

inline PicturePlan DecodePicturePlan(ByteView input)
{
    ByteCursor in(input);
    PicturePlan plan;
    const std::int32_t width = 1 + in.ReadLE<std::uint16_t>() % kWidest;
    const std::int32_t height = 1 + in.ReadLE<std::uint8_t>() % kTallest;
    const auto flags = in.ReadLE<std::uint8_t>();
    plan.lossy = (flags & 1) != 0;
    plan.fewColours = (flags & 2) != 0;
    plan.tmVersion2 = (flags & 4) != 0;
    plan.sharedPalette = (flags & 8) != 0;
    plan.keepPalette = (flags & 16) != 0;
    plan.paletteLength = 2 + in.ReadLE<std::uint8_t>();
    XmgFileHeader& header = plan.xmgHeader;
    header.Unknown1 = in.ReadLE<std::int32_t>();
    header.Red = in.ReadLE<std::uint8_t>();
    header.Green = in.ReadLE<std::uint8_t>();
    header.Blue = in.ReadLE<std::uint8_t>();
    header.Unknown2 = in.ReadLE<std::uint8_t>();
    header.ScanLineLength = in.ReadLE<std::int32_t>();
    header.Unknown3 = in.ReadLE<std::int32_t>();
    header.Unknown4 = in.ReadLE<std::int32_t>();
    plan.mipLevels = 1 + in.ReadLE<std::uint8_t>() % kMostMipLevels;
    std::vector<std::uint32_t> colours;
    if (plan.fewColours) {
        colours.resize(1 + in.ReadLE<std::uint8_t>() % kMostFewColours);
        for (std::uint32_t& colour : colours)
            colour = in.ReadLE<std::uint16_t>() | std::uint32_t{in.ReadLE<std::uint8_t>()} << 16;
    }
    plan.picture = Bitmap::Create(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            plan.picture->SetPixel(x, y,
                                   plan.fewColours
                                       ? colours[in.ReadLE<std::uint8_t>() % colours.size()]
                                       : in.ReadLE<std::uint16_t>() | std::uint32_t{in.ReadLE<std::uint8_t>()} << 16);
    return plan;
}

// The input that decodes to `plan`, its picture given colour by colour.
inline std::string EncodePicturePlan(const PicturePlan& plan)
{
    ByteWriter out;
    const Bitmap& picture = *plan.picture;
    out.U16(static_cast<std::uint16_t>(picture.Width() - 1)).U8(static_cast<std::uint8_t>(picture.Height() - 1));
    out.U8(static_cast<std::uint8_t>((plan.lossy ? 1 : 0) | (plan.tmVersion2 ? 4 : 0) | (plan.sharedPalette ? 8 : 0) |
                                     (plan.keepPalette ? 16 : 0)));
    out.U8(static_cast<std::uint8_t>(plan.paletteLength - 2));
    const XmgFileHeader& header = plan.xmgHeader;
    out.I32(header.Unknown1).U8(header.Red).U8(header.Green).U8(header.Blue).U8(header.Unknown2);
    out.I32(header.ScanLineLength).I32(header.Unknown3).I32(header.Unknown4);
    out.U8(static_cast<std::uint8_t>(plan.mipLevels - 1));
    out.Raw(AsText(ByteView(picture.Bytes(), picture.ByteCount())));
    return out.Bytes();
}

}  // namespace morvek::fuzz
