// morvek thumbnail, and loose .xmg, .tm and .cir files given to render and
// text in place of an archive and an entry, run as the real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "support/MorvekProgram.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

// Fill colour handed both to TestCard and to EncodeXmg, so each picture is encoded with the same
// fill it was drawn with.
constexpr std::uint8_t kFill[3] = {0, 64, 128};

// A decoded PNG as tightly packed 8-bit RGB, three bytes a pixel and width pixels a row; width and
// height stay 0 when the file could not be read, which is how a failed read shows in the size
// checks.
struct Png {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(std::int32_t x, std::int32_t y) const
    {
        // Pixel (x, y) starts at 3 * (y * width + x): at width 100, (25, 75) starts at byte 22575.
        // The caller keeps x and y inside the picture; y is widened before multiplying.
        return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
    }
};

Png ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return png;
    // Asking for RGB after the header is read makes libpng convert whatever is stored to three
    // 8-bit channels, and PNG_IMAGE_SIZE below depends on that format, so this must come first.
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use the packed stride; the sizes are only set on success, so a
    // truncated file leaves width 0 even though rgb was already sized.
    if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) {
        png.width = static_cast<std::int32_t>(image.width);
        png.height = static_cast<std::int32_t>(image.height);
    }
    return png;
}

// A texture whose mipmap levels are each of one colour of their own: red,
// green, blue, then white, so a thumbnail tells which level it was made from.
std::string LevelColouredTexture(std::int32_t side, std::int32_t levels)
{
    TmFileSpec tm;
    // Level k draws palette index min(k, 3): levels 0 to 3 take one colour each and every deeper
    // level stays white.
    tm.chunks = {PaletteChunk({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}),
                 ImageChunk("levels", side, side, levels, [](int, int, int level) { return std::min(level, 3); })};
    return BuildTm(tm);
}

class ThumbnailCliTest : public ::testing::Test {
protected:
    // Writes the bytes under this test's own directory and returns the path as a string ready for
    // Morvek's argument list.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }
    TempDir dir_;
};

TEST_F(ThumbnailCliTest, ThumbnailsKeepTheAspectAndAreNeverEnlarged)
{
    struct Case {
        std::int32_t width, height, size;
        std::int32_t thumbnailWidth, thumbnailHeight;
    };
    // The longer side is scaled to size and never up: 400x200 in 256 gives 256x128, 100x50 in 256
    // stays 100x50, 3x700 in 64 would be 0.27 wide and still keeps 1 pixel, and 301x200 in 3 gives
    // 1.99 high, which must come out as 2.
    const std::vector<Case> cases = {
        {400, 200, 256, 256, 128}, {200, 400, 256, 128, 256}, {100, 50, 256, 100, 50},
        {300, 300, 64, 64, 64},    {3, 700, 64, 1, 64},       {301, 200, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.size));
        // Every case overwrites the same p.xmg and p.png, so each run reads only its own output.
        const std::string picture = Write("p.xmg", EncodeXmg(TestCard(c.width, c.height, kFill), kFill));
        const std::string out = dir_ / "p.png";
        const auto result = Morvek({"thumbnail", "-s", std::to_string(c.size), picture, out});
        ASSERT_EQ(result.status, 0) << result.err;
        const Png png = ReadPng(out);
        EXPECT_EQ(png.width, c.thumbnailWidth);
        EXPECT_EQ(png.height, c.thumbnailHeight);
    }
}

TEST_F(ThumbnailCliTest, ATextureIsDrawnFromItsSmallestLevelAtLeastAsLargeAsTheThumbnail)
{
    const std::string texture = Write("levels.tm", LevelColouredTexture(64, 4));  // 64, 32, 16, 8
    struct Case {
        std::int32_t size;
        std::uint8_t red, green, blue;
    };
    // Levels are 64 red, 32 green, 16 blue and 8 white; each size takes the smallest level no
    // smaller than itself: 40 still needs the 64 level, 20 takes 32, 9 takes 16 and 4 takes 8.
    for (const Case& c : std::vector<Case>{{64, 255, 0, 0},
                                           {40, 255, 0, 0},
                                           {32, 0, 255, 0},
                                           {20, 0, 255, 0},
                                           {16, 0, 0, 255},
                                           {9, 0, 0, 255},
                                           {4, 255, 255, 255}}) {
        SCOPED_TRACE(c.size);
        const std::string out = dir_ / "t.png";
        ASSERT_EQ(Morvek({"thumbnail", "-s", std::to_string(c.size), texture, out}).status, 0);
        const Png png = ReadPng(out);
        ASSERT_EQ(png.width, c.size);
        // The texture is square, so the thumbnail is size by size and its centre pixel shows the
        // level's colour.
        const std::uint8_t* middle = png.At(c.size / 2, c.size / 2);
        EXPECT_EQ(std::vector<int>(middle, middle + 3), (std::vector<int>{c.red, c.green, c.blue}));
    }
}

TEST_F(ThumbnailCliTest, AnArchiveShowsItsFirstPictureOrItsFirstFourInASquare)
{
    const std::string red = LevelColouredTexture(32, 1);
    const std::string wide = EncodeXmg(TestCard(64, 32, kFill), kFill);
    const std::string few = Write("few.xarc", BuildXArc({{"notes.txt", "x"}, {"a.xmg", wide}, {"b.tm", red}}));
    // notes.txt is not a picture and only two pictures follow, so a.xmg is shown alone; with no -s
    // its 64x32 comes out unchanged.
    ASSERT_EQ(Morvek({"thumbnail", few, dir_ / "few.png"}).status, 0);
    EXPECT_EQ(ReadPng(dir_ / "few.png").width, 64) << "the first picture, never enlarged";
    EXPECT_EQ(ReadPng(dir_ / "few.png").height, 32);

    // The first picture is damaged: the next ones fill the square.
    const std::string many = Write("many.xarc", BuildXArc({{"broken.xmg", "no picture"},
                                                           {"1.tm", red},
                                                           {"2.tm", red},
                                                           {"3.tm", red},
                                                           {"4.tm", red},
                                                           {"5.tm", LevelColouredTexture(32, 3)}}));
    ASSERT_EQ(Morvek({"thumbnail", "-s", "100", many, dir_ / "many.png"}).status, 0);
    const Png square = ReadPng(dir_ / "many.png");
    ASSERT_EQ(square.width, 100);
    ASSERT_EQ(square.height, 100);
    // A 100 square split two by two gives 50-pixel cells whose centres lie at 25 and 75 on each
    // axis.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{25, 25}, {75, 25}, {25, 75}, {75, 75}})
        EXPECT_EQ(std::vector<int>(square.At(x, y), square.At(x, y) + 3), (std::vector<int>{255, 0, 0}))
            << "cell at " << x << ", " << y;
}

TEST_F(ThumbnailCliTest, WhatHoldsNoPictureFailsWithoutWritingAnything)
{
    // The palette and the one-pixel image are built normally, then the image header is made to
    // announce 2^30 by 2^30 pixels over that single byte.
    TmFileSpec huge;
    huge.chunks = {PaletteChunk({{1, 2, 3}}), ImageChunk("huge", 1, 1, 1, [](int, int, int) { return 0; })};
    huge.chunks[1].width = 1 << 30;
    huge.chunks[1].height = 1 << 30;
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"junk.xmg", "not a picture at all"},
        {"junk.tm", "BIFF"},
        {"huge.tm", BuildTm(huge)},
        {"empty.xmg", ""},
        {"mesh.cir", BuildCir({})},
        {"nothing.xarc", BuildXArc({{"a.txt", "x"}})},
        {"damaged.xarc", BuildXArc({{"a.xmg", "x"}, {"b.tm", "y"}})},
        {"missing.xmg", ""},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        // missing.xmg is never written, so the program is handed a path that does not exist.
        if (name != "missing.xmg")
            Write(name, bytes);
        const auto result = Morvek({"thumbnail", dir_ / name, dir_ / "out.png"});
        EXPECT_EQ(result.status, 1) << result.err;
        // The same out.png path serves every input, so a file left by any earlier failure would
        // also show here.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.png"));
    }
}

TEST_F(ThumbnailCliTest, LooseFilesRenderAndShowTextAsTheSameEntriesInAnArchive)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill))};
    CirFixture cir;
    cir.materials = {{"wood", "bark", 1}};
    const std::vector<XArcFixtureEntry> entries = {
        {"card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)}, {"wall.tm", BuildTm(tm)}, {"ship.cir", BuildCir(cir)}};
    const std::string archive = Write("game.xarc", BuildXArc(entries));
    for (const XArcFixtureEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        // The loose copy carries the entry's own name and bytes, so text and render must treat it
        // exactly as that entry.
        const std::string loose = Write(entry.name, entry.data);
        const auto fromArchive = Morvek({"text", archive, entry.name});
        const auto fromFile = Morvek({"text", loose});
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(fromFile.out, fromArchive.out);
        if (entry.name == "ship.cir") {
            // ship.cir still takes part in the text comparison above; only render refuses it, so
            // the picture comparison below is skipped for it.
            EXPECT_EQ(Morvek({"render", loose, "-o", dir_ / "x.png"}).status, 1) << "a mesh has no picture";
            continue;
        }
        ASSERT_EQ(Morvek({"render", loose, "-o", dir_ / "loose.png"}).status, 0);
        ASSERT_EQ(Morvek({"render", archive, entry.name, "-o", dir_ / "entry.png"}).status, 0);
        EXPECT_EQ(ReadFile(dir_ / "loose.png"), ReadFile(dir_ / "entry.png"));
    }
    // Status 2, not 1, when render gets an archive without an entry name.
    EXPECT_EQ(Morvek({"render", archive, "-o", dir_ / "x.png"}).status, 2) << "an archive still needs its entry";
}

}  // namespace
}  // namespace morvek
