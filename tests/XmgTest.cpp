/*
 * Checks the XMG picture code: reading headers and runs with ReadXMG, decoding run headers, and
 * turning four lumas plus one chroma pair into a tile of four RGB pixels. It also checks finding
 * such a group for a given tile, printing the header, painting a bitmap and round-tripping the
 * encoder fixture. Inputs are built from Header plus raw bytes from Tile and read through Read.
 * The conversion and the classifier are compared exhaustively against exact integer arithmetic on
 * the JFIF YCbCr coefficients scaled by a million, so no floating rounding enters the
 * expectations.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "fixtures/XmgEncoder.h"
#include "formats/xmg/TileKinds.h"
#include "formats/xmg/Xmg.h"
#include "formats/xmg/XmgBitmap.h"
#include "support/PixelAt.h"
#include "support/RecordingEvents.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using testing::PixelAt;
using testing::RecordingEvents;

// The fill colour defaults to 10, 20, 30 and lands in the Red, Green and Blue fields.
std::string Header(std::int32_t width, std::int32_t height, std::array<std::uint8_t, 3> fill = {10, 20, 30})
{
    XmgHeaderFields fields;
    fields.width = width;
    fields.height = height;
    fields.red = fill[0];
    fields.green = fill[1];
    fields.blue = fill[2];
    return XmgHeader(fields);
}

TXMGFile Read(const std::string& bytes)
{
    TXMGFile xmg;
    // Clearing first gives fields that a short input never reaches their ClearXMG values; the
    // short-header test expects Height 0 from this.
    ClearXMG(xmg);
    ReadXMG(AsBytes(bytes), xmg, PresentAfterCall{});
    return xmg;
}

std::string Tile(std::initializer_list<int> bytes)
{
    std::string out;
    // Each value keeps its low byte, so 0xF0 or 0x81 become the intended raw byte despite char's
    // sign.
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

// The conversion by exact integer arithmetic on the coefficients times 10^6.
std::uint8_t ExactChannel(int y, std::int64_t scaledOffset)
{
    // The offset is in millionths, and dividing a non-negative value floors it. For example, luma
    // 76 with Cr 255 gives a red offset of 1,402,000 × 127 = 178,054,000, so v is 254,054,000 and
    // the channel is 254.
    const std::int64_t v = std::int64_t{y} * 1'000'000 + scaledOffset;
    if (v < 0)
        return 0;
    if (v > 255'000'000)
        return 255;
    return static_cast<std::uint8_t>(v / 1'000'000);
}

TEST(ConvertYCbCrTile, EqualsExactArithmeticForEveryLumaAndChromaCombination)
{
    std::uint8_t group[6];
    std::int64_t mismatches = 0;
    // Covers all 65,536 chroma pairs times all 256 lumas, four lumas per group, so every input the
    // conversion can get is compared.
    for (int cr = 0; cr < 256; ++cr) {
        for (int cb = 0; cb < 256; ++cb) {
            const std::int64_t r = 1'402'000LL * (cr - 128);
            const std::int64_t g = -344'136LL * (cb - 128) - 714'136LL * (cr - 128);
            const std::int64_t b = 1'772'000LL * (cb - 128);
            // Bytes 0..3 are the four lumas and bytes 4 and 5 are Cr then Cb, the layout every
            // group in these tests uses.
            group[4] = static_cast<std::uint8_t>(cr);
            group[5] = static_cast<std::uint8_t>(cb);
            for (int y = 0; y < 256; y += 4) {
                for (int k = 0; k < 4; ++k)
                    group[k] = static_cast<std::uint8_t>(y + k);
                const XmgTile tile = ConvertYCbCrTile(group);
                // The tile holds R, G, B of pixel k at 3k, 3k+1 and 3k+2; each mismatching pixel
                // adds one.
                for (int k = 0; k < 4; ++k)
                    mismatches += tile[3 * k] != ExactChannel(y + k, r) || tile[3 * k + 1] != ExactChannel(y + k, g) ||
                                  tile[3 * k + 2] != ExactChannel(y + k, b);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ConvertYCbCrTile, KnownGroups)
{
    const struct {
        std::array<std::uint8_t, 6> group;
        std::array<std::uint8_t, 3> pixel;
    } cases[] = {
        {{128, 128, 128, 128, 128, 128}, {128, 128, 128}},
        {{76, 76, 76, 76, 255, 85}, {254, 0, 0}},
        {{255, 255, 255, 255, 255, 255}, {255, 120, 255}},
        {{0, 0, 0, 0, 0, 0}, {0, 135, 0}},
        {{0, 0, 0, 0, 28, 228}, {0, 37, 177}},  // green term exactly 37
    };
    // In the all-zero group, red and blue fall below zero and clamp, while green is 0.344136×128 +
    // 0.714136×128 = 135.46, floored to 135.
    for (const auto& c : cases) {
        const XmgTile tile = ConvertYCbCrTile(c.group.data());
        EXPECT_EQ((std::array<std::uint8_t, 3>{tile[0], tile[1], tile[2]}), c.pixel);
    }
}

// The chroma offsets in millionths, exact to the decimal coefficients.
struct ScaledOffsets {
    std::int64_t red, green, blue;
};

ScaledOffsets OffsetsOf(int cr, int cb)
{
    return {1'402'000LL * (cr - 128), -344'136LL * (cb - 128) - 714'136LL * (cr - 128), 1'772'000LL * (cb - 128)};
}

// Whether luma `y` with these offsets stays within 0..255 in every channel
// before any clamping.
bool Unclamped(int y, const ScaledOffsets& d)
{
    for (std::int64_t offset : {d.red, d.green, d.blue}) {
        const std::int64_t v = std::int64_t{y} * 1'000'000 + offset;
        if (v < 0 || v >= 256'000'000)
            return false;
    }
    return true;
}

// A tile as the classifier reads it: upper pixel pair, then lower one.
using TileBytes = std::array<std::uint8_t, 12>;

TileKind Classify(const TileBytes& tile, std::array<std::uint8_t, 6>& group,
                  std::array<std::uint8_t, 3> fill = {1, 2, 3})
{
    // The fill defaults to 1, 2, 3 when a test gives none, and the group found is written into
    // group.
    return ClassifyTile(tile.data(), tile.data() + 6, fill.data(), group.data());
}

TEST(ClassifyTile, FindsTheGroupOfEveryTileAGroupGivesWithoutClampingEvenAtTheLumaLimits)
{
    std::int64_t missed = 0, wrong = 0, exactPairs = 0;
    for (int cr = 0; cr < 256; ++cr) {
        for (int cb = 0; cb < 256; ++cb) {
            const ScaledOffsets d = OffsetsOf(cr, cb);
            // Narrows to the luma range over which none of the three channels clamps for this
            // chroma pair; when no luma qualifies, lowest ends at 256 and highest at -1.
            int lowest = 0, highest = 255;
            while (lowest <= 255 && !Unclamped(lowest, d))
                ++lowest;
            while (highest >= 0 && !Unclamped(highest, d))
                --highest;
            const auto check = [&](std::array<std::uint8_t, 6> lumaAndChroma, bool mustBeFound) {
                const XmgTile shown = ConvertYCbCrTile(lumaAndChroma.data());
                TileBytes tile;
                std::copy(shown.begin(), shown.end(), tile.begin());
                std::array<std::uint8_t, 6> group{};
                const TileKind kind = Classify(tile, group);
                if (mustBeFound)
                    missed += kind != TileKind::ExactGroup || group != lumaAndChroma;
                else
                    wrong += kind == TileKind::ExactGroup && ConvertYCbCrTile(group.data()) != shown;
            };
            const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
            if (lowest <= highest) {
                ++exactPairs;
                // Using only the two limit lumas checks both limits, and the classifier must
                // return this very group.
                check({u8(lowest), u8(highest), u8(highest), u8(lowest), u8(cr), u8(cb)}, true);
            }
            // One luma past a limit clamps a channel: whatever group is
            // chosen then must still give the tile back.
            if (lowest > 0)
                check({u8(lowest - 1), u8(highest), u8(lowest), u8(lowest), u8(cr), u8(cb)}, false);
            // The highest >= 0 test skips pairs where no luma stays unclamped.
            if (highest >= 0 && highest < 255)
                check({u8(highest), u8(highest + 1), u8(lowest), u8(highest), u8(cr), u8(cb)}, false);
        }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(exactPairs, 40'000);  // not an empty test
}

TEST(ClassifyTile, AGroupOnlyWhereSomeChromaPairGivesTheTileWithoutClamping)
{
    // Floors of the offsets for every chroma pair, to try them all.
    std::vector<std::array<int, 3>> floors;
    for (int cr = 0; cr < 256; ++cr)
        for (int cb = 0; cb < 256; ++cb) {
            const ScaledOffsets d = OffsetsOf(cr, cb);
            // Adding 256,000,000 before dividing keeps the value positive, so the division floors
            // instead of truncating toward zero: −1,500,000 gives 254,500,000 / 1,000,000 = 254,
            // minus 256 is −2.
            const auto floorOf = [](std::int64_t v) { return static_cast<int>((v + 256'000'000) / 1'000'000 - 256); };
            // Without clamping, a channel equals its whole luma plus the floored offset, so these
            // floors decide every unclamped tile.
            floors.push_back({floorOf(d.red), floorOf(d.green), floorOf(d.blue)});
        }
    // A fixed seed keeps the 120 tiles the same on every run.
    std::mt19937 random(17);
    int found = 0;
    for (int i = 0; i < 120; ++i) {
        // Four greys shifted by shared differences, most of them possible.
        const int redMinusGreen = static_cast<int>(random() % 181) - 90;
        const int blueMinusGreen = static_cast<int>(random() % 181) - 90;
        TileBytes tile;
        for (std::size_t k = 0; k < 4; ++k) {
            const int green = 90 + static_cast<int>(random() % 76);
            tile[3 * k] = static_cast<std::uint8_t>(green + redMinusGreen);
            tile[3 * k + 1] = static_cast<std::uint8_t>(green);
            tile[3 * k + 2] = static_cast<std::uint8_t>(green + blueMinusGreen);
        }
        bool possible = false;
        // A tile is possible when some pair's floors give each pixel one luma in 0..255 that all
        // three channels agree on.
        for (const auto& f : floors) {
            bool all = true;
            for (std::size_t k = 0; k < 4 && all; ++k) {
                const int y = tile[3 * k] - f[0];
                all = y >= 0 && y <= 255 && tile[3 * k + 1] - f[1] == y && tile[3 * k + 2] - f[2] == y;
            }
            possible = possible || all;
        }
        std::array<std::uint8_t, 6> group{};
        const TileKind kind = Classify(tile, group);
        // The classifier must report a group exactly where this brute-force search says one
        // exists.
        ASSERT_EQ(kind == TileKind::ExactGroup, possible) << "tile " << i;
        if (possible) {
            ++found;
            const XmgTile shown = ConvertYCbCrTile(group.data());
            EXPECT_TRUE(std::equal(shown.begin(), shown.end(), tile.begin())) << "tile " << i;
        }
    }
    // The two bounds make the random tiles hit both outcomes many times.
    EXPECT_GT(found, 10);
    EXPECT_LT(found, 110);
}

TEST(ClassifyTile, FillTilesComeFirstAndDifferingTilesHaveNoGroup)
{
    const std::array<std::uint8_t, 3> fill = {10, 20, 30};
    const auto tileOf = [](std::initializer_list<std::array<std::uint8_t, 3>> pixels) {
        TileBytes tile;
        std::size_t at = 0;
        for (const auto& p : pixels)
            for (std::uint8_t c : p)
                tile[at++] = c;
        return tile;
    };
    const struct {
        TileBytes tile;
        std::array<std::uint8_t, 3> fill;
        TileKind kind;
    } cases[] = {
        {tileOf({{10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}}), fill, TileKind::Fill},
        // Black would be a group of luma 0, but the fill colour wins.
        {tileOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), {0, 0, 0}, TileKind::Fill},
        // One channel of the last pixel off the fill colour.
        {tileOf({{10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 31}}), fill, TileKind::Other},
        // Fill colour but for a grey step shared by all channels: a group.
        {tileOf({{90, 90, 90}, {91, 91, 91}, {90, 90, 90}, {90, 90, 90}}), {90, 90, 90}, TileKind::ExactGroup},
        {tileOf({{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}), fill, TileKind::ExactGroup},
        // Differences shared by three pixels only, in the green channel.
        {tileOf({{50, 60, 70}, {50, 60, 70}, {50, 61, 70}, {50, 60, 70}}), fill, TileKind::Other},
        // Pure red: no chroma pair lifts red that far above green and blue.
        {tileOf({{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}), fill, TileKind::Other},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 6> group{};
        // Failures are labelled with the first red byte and the last pixel's green byte.
        EXPECT_EQ(Classify(c.tile, group, c.fill), c.kind) << int(c.tile[0]) << " " << int(c.tile[10]);
        if (c.kind == TileKind::ExactGroup) {
            const XmgTile shown = ConvertYCbCrTile(group.data());
            EXPECT_TRUE(std::equal(shown.begin(), shown.end(), c.tile.begin()));
        }
    }
}

TEST(DecodeOptCode, OneAndTwoByteHeaders)
{
    RecordingEvents events;
    const struct {
        std::uint8_t b0, b1;
        int kind, count;
        bool twoBytes;
    } cases[] = {
        {0x05, 0x99, 0, 5, false}, {0x45, 0x00, 1, 5, false},  {0xBF, 0x00, 2, 63, false},
        {0xC0, 0x40, 0, 64, true}, {0xD1, 0x00, 1, 256, true}, {0xEF, 0xFF, 2, 4095, true},
    };
    // Below 0xC0 a header is one byte: the top two bits give the kind and the low six the count,
    // and the second byte is ignored, so 0xBF is kind 2, count 63. From 0xC0 up, bits 4..5 give
    // the kind, and the low nibble joined with the second byte gives a 12-bit count: 0xD1 0x00 is
    // kind 1, count 0x100 = 256.
    for (const auto& c : cases) {
        const RunHeader code = DecodeOptCode(c.b0, c.b1, 0, PresentAfterCall{});
        EXPECT_EQ(code.Kind, c.kind);
        EXPECT_EQ(code.Count, c.count);
        EXPECT_EQ(code.TwoBytes, c.twoBytes);
    }
    EXPECT_TRUE(events.events.empty());
    // 0xF0 has kind bits 11, so it decodes as kind 3 with count 2 from the second byte; it beeps
    // and names the tile index passed in, 7.
    const RunHeader invalid = DecodeOptCode(0xF0, 0x02, 7, PresentAfterCall{});
    EXPECT_EQ(invalid.Kind, 3);
    EXPECT_EQ(invalid.Count, 2);
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Wrong OptCode !  Tile: 7"}));
}

TEST(ReadXMG, HeaderOnlyAndOneLeftOverByte)
{
    RecordingEvents events;
    TXMGFile xmg = Read(Header(4, 2));
    EXPECT_EQ(xmg.Width, 4);
    EXPECT_EQ(xmg.Unknown1, 3);
    EXPECT_EQ(xmg.Blue, 30);
    EXPECT_TRUE(xmg.Tiles.empty());
    EXPECT_TRUE(events.events.empty());

    // A single byte after the header makes no run, only a beep.
    xmg = Read(Header(4, 2) + Tile({0x01}));
    EXPECT_TRUE(xmg.Tiles.empty());
    EXPECT_EQ(events.events, std::vector<std::string>{"beep"});
}

TEST(ReadXMG, AShortHeaderFillsFieldsFromTheLowByte)
{
    // Ten bytes keep Width but not Height, which stays zero, and no data follows.
    const TXMGFile xmg = Read(Header(0x1234, 5).substr(0, 10));
    EXPECT_EQ(xmg.Width, 0x1234 & 0xFFFF);
    EXPECT_EQ(xmg.Height, 0);
    EXPECT_TRUE(xmg.Data.empty());
}

TEST(ReadXMG, ACutShortLumaChromaRunKeepsItsCountOfZeroGroupTiles)
{
    RecordingEvents events;
    // 0x05 starts a kind 0 run of five groups with only one payload byte. The run keeps its count
    // of 5, and each tile comes from an all-zero group, which converts to 0, 135, 0 per pixel.
    const TXMGFile xmg = Read(Header(4, 4) + Tile({0x05, 0x00}));
    ASSERT_EQ(xmg.Tiles.size(), 1u);
    EXPECT_EQ(xmg.Tiles[0].Count, 5);
    const std::span<const XmgTile> tiles = XmgRunPixels(xmg)[0];
    ASSERT_EQ(tiles.size(), 5u);
    for (const XmgTile& tile : tiles)
        EXPECT_EQ(tile, (XmgTile{0, 135, 0, 0, 135, 0, 0, 135, 0, 0, 135, 0}));
    EXPECT_EQ(events.events, (std::vector<std::string>{"message: Error XMGFile.Data length", "beep"}));
}

TEST(ReadXMG, LeftOverBytesAreNotReadAsRunHeaders)
{
    RecordingEvents events;
    // 0x45 is a kind 1 run of five, which carries no payload; the second 0x45 here, and the
    // trailing 0x83 below, are not read as further runs and raise nothing.
    TXMGFile xmg = Read(Header(4, 4) + Tile({0x45, 0x45}));
    ASSERT_EQ(xmg.Tiles.size(), 1u);
    EXPECT_EQ(xmg.Tiles[0].OptCode, 1);
    EXPECT_EQ(xmg.Tiles[0].Count, 5);

    xmg = Read(Header(4, 4) + Tile({0xD1, 0x00, 0x83}));
    ASSERT_EQ(xmg.Tiles.size(), 1u);
    EXPECT_EQ(xmg.Tiles[0].Count, 256);
    EXPECT_TRUE(events.events.empty());
}

TEST(ReadXMG, AnInvalidRunIsKeptAndReadingGoesOn)
{
    RecordingEvents events;
    // The kind 3 run of two is kept with no pixels, and reading goes on with 0x41 0x00 as a kind 1
    // run.
    const TXMGFile xmg = Read(Header(4, 4) + Tile({0xF0, 0x02, 0x41, 0x00}));
    ASSERT_EQ(xmg.Tiles.size(), 2u);
    EXPECT_EQ(xmg.Tiles[0].OptCode, 3);
    EXPECT_EQ(xmg.Tiles[0].Count, 2);
    EXPECT_TRUE(XmgRunPixels(xmg)[0].empty());
    EXPECT_EQ(xmg.Tiles[1].OptCode, 1);
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Wrong OptCode !  Tile: 0"}));
}

TEST(ReadXMG, AnRgbRunEndingAtTheLastByteKeepsIt)
{
    std::string rgb;
    for (int i = 1; i <= 12; ++i)
        rgb.push_back(static_cast<char>(i));
    // 0x81 is a kind 2 run of one tile, which takes 12 RGB bytes; the last of them, 12, is the
    // final byte of the file and still lands at index 11.
    const TXMGFile xmg = Read(Header(2, 2) + Tile({0x81}) + rgb);
    ASSERT_EQ(xmg.Tiles.size(), 1u);
    EXPECT_EQ(XmgRunPixels(xmg)[0][0][11], 12);
}

TEST(ReadXMG, ACountOfZeroHasNoPayload)
{
    // Zero counts in each form: 0x00 is kind 0, 0x80 is kind 2, and 0xC0 0x00 is a two-byte kind
    // 0. None takes a payload, so each following byte is read as the next header.
    const TXMGFile xmg = Read(Header(2, 2) + Tile({0x00, 0x80, 0xC0, 0x00}));
    ASSERT_EQ(xmg.Tiles.size(), 3u);
    for (std::span<const XmgTile> tiles : XmgRunPixels(xmg))
        EXPECT_TRUE(tiles.empty());
}

TEST(XMGHeaderText, EightLinesWithUpperCaseHex)
{
    TXMGFile xmg;
    ClearXMG(xmg);
    // Every line ends in CRLF; colours print as two hex digits and the other fields as four.
    EXPECT_EQ(
        XMGHeaderText(xmg),
        "RGB: 0 0 0  [ 00 00 00 ]\r\nWeidth: 0  [ 0000 ]\r\nHeight: 0  [ 0000 ]\r\nScanLineLength: 0  [ 0000 ]\r\n"
        "Unknown1 ( usually 3 ): 0  [ 0000 ]\r\nUnknown2: 0  [ 0000 ]\r\nUnknown3: 0  [ 0000 ]\r\n"
        "Unknown4: 0  [ 0000 ]\r\n");
    xmg.Red = 255;
    xmg.Blue = 128;
    xmg.Width = -1;
    xmg.Height = 256;
    const std::string text = XMGHeaderText(xmg);
    EXPECT_EQ(text.substr(0, 26), "RGB: 255 0 128  [ FF 00 80");
    // −1 needs more than four hex digits, so it prints as its full 32-bit pattern.
    EXPECT_NE(text.find("Weidth: -1  [ FFFFFFFF ]\r\n"), std::string::npos);
    EXPECT_NE(text.find("Height: 256  [ 0100 ]\r\n"), std::string::npos);
}

// Rows of the bitmap as "R,G,B" strings, for readable expectations.
std::uint32_t At(const Bitmap& bitmap, int x, int y)
{
    // Red sits in the low byte, green in bits 8..15 and blue in bits 16..23, as the expectations
    // below build it.
    return PixelAt(bitmap, x, y);
}

// The colour of pixels that no run painted.
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::string RgbTiles(int count, int firstValue)
{
    std::string out;
    // Each tile is 12 bytes, its pixel k being (firstValue + t, k, 0).
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < 4; ++k)
            out += Tile({firstValue + t, k, 0});
    return out;
}

TEST(XMGToBitmap, FillRunsCoverThePicture)
{
    // A 4 × 2 picture is two 2 × 2 tiles, so 0x42, a kind 1 run of two, covers it with the
    // header's fill colour.
    const TXMGFile xmg = Read(Header(4, 2) + Tile({0x42, 0x00}));
    const auto bitmap = XMGToBitmap(xmg, PresentAfterCall{});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(*bitmap, x, y), 10u | 20u << 8 | 30u << 16);
}

TEST(XMGToBitmap, TilesFillBandsAndOddSidesDropTheirOuterPixels)
{
    // A 5 × 3 picture needs three tiles per band and two bands, so 0x86 is a kind 2 run of six; a
    // tile's pixels go upper left, upper right, lower left, lower right.
    const TXMGFile xmg = Read(Header(5, 3) + Tile({0x86}) + RgbTiles(6, 1));
    const auto bitmap = XMGToBitmap(xmg, PresentAfterCall{});
    ASSERT_EQ(bitmap->Width(), 5);
    // Tile t's pixel k is (1 + t, k, 0): red tells the tile, green the pixel.
    EXPECT_EQ(At(*bitmap, 0, 0), 1u);
    EXPECT_EQ(At(*bitmap, 1, 1), 1u | 3u << 8);
    EXPECT_EQ(At(*bitmap, 4, 0), 3u);  // third tile: left pixels only
    EXPECT_EQ(At(*bitmap, 4, 1), 3u | 2u << 8);
    EXPECT_EQ(At(*bitmap, 0, 2), 4u);  // second band, upper row only
    EXPECT_EQ(At(*bitmap, 4, 2), 6u);
}

TEST(XMGToBitmap, TooFewTilesLeaveWhiteAndInvalidRunsPaintNothing)
{
    RecordingEvents events;
    // The picture needs four tiles, but only two RGB tiles are given, one before and one after the
    // invalid kind 3 run of one, so the lower band stays unpainted.
    const TXMGFile xmg =
        Read(Header(4, 4) + Tile({0x81}) + RgbTiles(1, 1) + Tile({0xF0, 0x01}) + Tile({0x81}) + RgbTiles(1, 9));
    // Drops what reading raised, so only the conversion's own message is checked.
    events.events.clear();
    const auto bitmap = XMGToBitmap(xmg, PresentAfterCall{});
    EXPECT_EQ(events.events, std::vector<std::string>{"message: Error. Unknown OptCode (3) !"});
    EXPECT_EQ(At(*bitmap, 0, 0), 1u);
    EXPECT_EQ(At(*bitmap, 2, 0), 9u);  // right after the first run's tile
    EXPECT_EQ(At(*bitmap, 0, 2), kWhite);
    EXPECT_EQ(At(*bitmap, 3, 3), kWhite);
}

TEST(XMGToBitmap, ATooLargePictureGivesNoBitmap)
{
    // A width of 70000, and a 40000 × 40000 picture of 1.6 billion pixels, each give null.
    EXPECT_EQ(XMGToBitmap(Read(Header(70000, 2) + Tile({0x41})), PresentAfterCall{}), nullptr);
    EXPECT_EQ(XMGToBitmap(Read(Header(40000, 40000)), PresentAfterCall{}), nullptr);
}

TEST(EncodeXmg, LosslessFixturesRoundTripExactlyAndLossyOnesUseLumaChromaGroups)
{
    const std::uint8_t fill[3] = {0, 64, 128};
    const RgbPicture card = TestCard(64, 48, fill);
    // Marks which run kinds appear; OptCode indexes the four slots 0..3.
    const auto kindsOf = [](const TXMGFile& xmg) {
        std::array<bool, 4> seen{};
        for (const TXMGTiles& run : xmg.Tiles)
            seen[run.OptCode] = true;
        return seen;
    };
    const TXMGFile lossless = Read(EncodeXmg(card, fill));
    // The lossless encoding uses kind 1 and kind 2 runs and decodes back to the card's exact
    // bytes.
    EXPECT_TRUE(kindsOf(lossless)[1] && kindsOf(lossless)[2]);
    const auto bitmap = XMGToBitmap(lossless, PresentAfterCall{});
    EXPECT_TRUE(std::equal(card.rgb.begin(), card.rgb.end(), bitmap->Bytes()));
    EXPECT_EQ(At(*bitmap, 5, 3), 64u << 8 | 128u << 16);  // the flat band

    const TXMGFile lossy = Read(EncodeXmg(card, fill, XmgEncoding::Lossy));
    // The lossy encoding uses kind 0 groups and kind 1 runs but no kind 2 RGB tile.
    EXPECT_TRUE(kindsOf(lossy)[0] && kindsOf(lossy)[1] && !kindsOf(lossy)[2]);
}

}  // namespace
}  // namespace morvek
