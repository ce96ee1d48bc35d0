/*
 * Encodes an RGB picture as XMG bytes. The output is a header holding the fill colour and the
 * size, followed by the picture cut into 2 x 2 tiles, left to right and top to bottom. EncodeTile
 * classes each tile in one of three ways. Kind 1 is a tile entirely in the fill colour and has no
 * payload. Kind 2 is a tile whose colours spread too far, stored as 12 raw RGB bytes. Kind 0 is
 * four luma bytes plus the averaged Cr and Cb. Consecutive tiles of one kind are grouped into
 * runs, and XmgRunHeader writes the header for each run. LumaChromaOnly turns every tile into kind
 * 0.
 */
#include "XmgEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace morvek::encoders {

namespace {

// The two-byte run header holds 4 + 8 count bits, so 4095 is its largest count.
constexpr int kMaxRunTiles = 4095;
constexpr int kChromaTolerance = 24;

void PutLE32(std::string& out, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
}

std::uint8_t ToByte(double v)
{
    // The value is rounded first and then clamped: 255.6 becomes 256 and then 255, and negative
    // values become 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The tile's four pixels, repeated from the edge where the picture ends.
std::array<const std::uint8_t*, 4> TilePixels(const RgbPicture& picture, std::int32_t x, std::int32_t y)
{
    // On an odd width or height the last tile repeats the edge pixel. With width 5 and x = 4, x1
    // is also 4.
    const std::int32_t x1 = std::min(x + 1, picture.width - 1);
    const std::int32_t y1 = std::min(y + 1, picture.height - 1);
    return {picture.At(x, y), picture.At(x1, y), picture.At(x, y1), picture.At(x1, y1)};
}

struct EncodedTile {
    int kind;
    std::string payload;
};

EncodedTile EncodeTile(const std::array<const std::uint8_t*, 4>& pixels, const std::uint8_t fill[3], XmgTileKinds kinds)
{
    const bool allFill = std::all_of(pixels.begin(), pixels.end(), [&](const std::uint8_t* p) {
        return p[0] == fill[0] && p[1] == fill[1] && p[2] == fill[2];
    });
    // Fill tiles are only recognised in Mixed mode.
    if (allFill && kinds == XmgTileKinds::Mixed)
        return {1, {}};
    double cb = 0, cr = 0;
    int spread = 0;
    std::string payload;
    for (const std::uint8_t* p : pixels) {
        // Luma is written per pixel, while Cb and Cr are summed over the four pixels. (40, 90,
        // 200) gives Y 88, Cb about 191 and Cr about 94.
        payload.push_back(static_cast<char>(ToByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])));
        cb += 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
        cr += 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
        for (int c = 0; c < 3; ++c)
            spread = std::max(spread, std::abs(p[c] - pixels[0][c]));
    }
    // A tile whose spread is over 24 keeps its exact RGB, but only in Mixed mode.
    if (spread > kChromaTolerance && kinds == XmgTileKinds::Mixed) {
        std::string rgb;
        for (const std::uint8_t* p : pixels)
            rgb.append(reinterpret_cast<const char*>(p), 3);
        return {2, rgb};
    }
    // Cr comes before Cb, which makes a kind 0 payload 6 bytes long.
    payload.push_back(static_cast<char>(ToByte(cr / 4)));
    payload.push_back(static_cast<char>(ToByte(cb / 4)));
    return {0, payload};
}

}  // namespace

// The header is 28 bytes: the first word, the fill colour with one extra byte, then five words.
std::string XmgHeader(const XmgHeaderFields& header)
{
    std::string out;
    PutLE32(out, header.unknown1);
    out.push_back(static_cast<char>(header.red));
    out.push_back(static_cast<char>(header.green));
    out.push_back(static_cast<char>(header.blue));
    out.push_back(static_cast<char>(header.unknown2));
    for (std::int32_t value : {header.width, header.height, header.scanLineLength, header.unknown3, header.unknown4})
        PutLE32(out, value);
    return out;
}

std::string XmgRunHeader(int kind, int count, bool twoBytes)
{
    if (!twoBytes)
        return std::string(1, static_cast<char>(kind << 6 | count));
    // The top bits 11 mark the two-byte form, since the one-byte form only uses kinds 0 to 2
    // there. Kind 2 with count 300 gives 0xE1 then 0x2C, while the one-byte kind 1 with count 10
    // gives 0x4A.
    return {static_cast<char>(0xC0 | kind << 4 | count >> 8), static_cast<char>(count & 0xFF)};
}

std::string EncodeXmg(const RgbPicture& picture, const std::uint8_t fill[3], XmgTileKinds kinds)
{
    XmgHeaderFields header;
    header.red = fill[0];
    header.green = fill[1];
    header.blue = fill[2];
    header.width = picture.width;
    header.height = picture.height;
    header.scanLineLength = picture.width * 3;
    std::string out = XmgHeader(header);

    std::vector<EncodedTile> tiles;
    for (std::int32_t y = 0; y < picture.height; y += 2)
        for (std::int32_t x = 0; x < picture.width; x += 2)
            tiles.push_back(EncodeTile(TilePixels(picture, x, y), fill, kinds));

    for (std::size_t begin = 0; begin < tiles.size();) {
        std::size_t end = begin;
        // A run ends when the kind changes or when it reaches 4095 tiles.
        while (end < tiles.size() && tiles[end].kind == tiles[begin].kind && end - begin < kMaxRunTiles)
            ++end;
        const int count = static_cast<int>(end - begin);
        // Six bits hold counts up to 63, so counts of 64 or more need the two-byte form.
        out += XmgRunHeader(tiles[begin].kind, count, count >= 64);
        for (std::size_t i = begin; i < end; ++i)
            out += tiles[i].payload;
        begin = end;
    }
    return out;
}

}  // namespace morvek::encoders
