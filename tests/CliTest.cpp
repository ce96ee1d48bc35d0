#include <gtest/gtest.h>

#include <filesystem>

#include <png.h>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

CommandResult Morvek(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), MORVEK_CLI);
    return RunCommand(arguments);
}

class CliTest : public ::testing::Test {
protected:
    std::string Archive(const std::vector<XArcFixtureEntry>& entries)
    {
        WriteFile(archive_, BuildXArc(entries));
        return archive_;
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(CliTest, ListPrintsOneTabSeparatedLinePerEntryWithRawNames)
{
    const auto result = Morvek({"list", Archive({{"pics\\a.XMG", "12345"}, {"caf\xE9.tm", ""}, {"noext", "x"}})});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "0\tpics\\a.XMG\t.XMG\t5\t0\n1\tcaf\xE9.tm\t.tm\t0\t10\n2\tnoext\t\t1\t20\n");
}

TEST_F(CliTest, PackThenExtractRoundTripsAFolderTree)
{
    const std::filesystem::path in = dir_.Path() / "in";
    std::filesystem::create_directories(in / "b" / "deep");
    WriteFile((in / "z.txt").string(), "last");
    WriteFile((in / "b" / "deep" / "x.bin").string(), std::string("\0\1\2", 3));
    WriteFile((in / "a.txt").string(), "first");

    ASSERT_EQ(Morvek({"pack", "-o", archive_, in.string()}).status, 0);
    EXPECT_EQ(Morvek({"list", archive_}).out, "0\ta.txt\t.txt\t5\t0\n1\tb\\deep\\x.bin\t.bin\t3\t0\n2\tz.txt\t.txt\t4\t0\n");

    const std::string out = dir_ / "out";
    const auto result = Morvek({"extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(out + "/b/deep/x.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(ReadFile(out + "/z.txt"), "last");
}

TEST_F(CliTest, ExtractRefusesUnsafeNamesButWritesTheRest)
{
    Archive({{"..\\evil.txt", "bad"}, {"good.txt", "ok"}});
    const std::string out = dir_ / "out";
    const auto result = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(out + "/good.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "evil.txt"));
    EXPECT_NE(result.err.find("beep\nmessage: "), std::string::npos) << result.err;
}

TEST_F(CliTest, ExistingFilesAreKeptReplacedOrReportedAsAsked)
{
    Archive({{"f.txt", "new"}});
    const std::string out = dir_ / "out";
    std::filesystem::create_directories(out);
    WriteFile(out + "/f.txt", "old");

    auto result = Morvek({"--events", "extract", archive_, "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("confirm: File 'f.txt' is already exist. Replace it ?\n"), std::string::npos);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--skip-existing"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "old");

    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "--overwrite"}).status, 0);
    EXPECT_EQ(ReadFile(out + "/f.txt"), "new");
}

TEST_F(CliTest, ExtractChoosesEntriesByNameOrIndex)
{
    Archive({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    const std::string out = dir_ / "out";
    EXPECT_EQ(Morvek({"extract", archive_, "-o", out, "c", "--index", "0"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/a"));
    EXPECT_FALSE(std::filesystem::exists(out + "/b"));
    EXPECT_TRUE(std::filesystem::exists(out + "/c"));

    const auto result = Morvek({"extract", archive_, "-o", out, "missing", "--index", "9", "--overwrite"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no entry named 'missing'"), std::string::npos);
    EXPECT_NE(result.err.find("no entry at index 9"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitTwoAndAMissingArchiveIsAClearError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"list"}, {"frobnicate"}, {"extract", "x.xarc"}, {"extract", "a", "-o", "b", "--overwrite", "--skip-existing"}}) {
        const auto result = Morvek(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const auto result = Morvek({"list", dir_ / "absent.xarc"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("absent.xarc"), std::string::npos);
    EXPECT_NE(result.err.find("No such file"), std::string::npos);
}

TEST_F(CliTest, EventsAreLoggedOneLineEachInOrder)
{
    WriteFile(archive_, XArcHeader(0, 3, 0) + XArcRecord("only", 0, 0));
    const auto result = Morvek({"--events", "list", archive_});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "message: Error. Wrong FilesCount. FilesCount: 3 Real files count 1\n");
}


class CliTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CirFixture good;
        good.materials = {{"m", "m.tm", 4}};
        good.bones = {{1, 2, 3, 0xFFFFFFFFu}};
        good.meshes = {{0, {{0, 2}, {2, 2}}, 1}};
        CirFixture broken = good;
        broken.signature = "-noselgroupX";
        WriteFile(archive_, BuildXArc({{"good.cir", BuildCir(good)}, {"BAD.CIR", BuildCir(broken)}, {"empty.cir", ""}}));
    }
    TempDir dir_;
    std::string archive_ = dir_ / "t.xarc";
};

TEST_F(CliTextTest, ACirShowsTheSummaryAnEmptyLineAndTheMeshLines)
{
    const auto result = Morvek({"text", archive_, "good.cir"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "Bones Count: 1 [ 1 ]\r\nBone1: min: 0 max 2\r\nUnused bones: 1 \r\nBone2: min: 2 max 2\r\nUnused bones: \r\n"
              "\r\n0 m :: m.tm :: 4\r\n\r\n0)   MaterInd:0  Vertix:2  Triangles:1\r\n");
    const std::string hexRows = Morvek({"text", archive_, "--index", "0", "--level", "2"}).out;
    EXPECT_EQ(hexRows.substr(hexRows.find("0) ")), "0) 00000001 00000002 00000003 FFFFFFFF\r\n");
}

TEST_F(CliTextTest, ReaderAndEntryProblemsAreShownAsEvents)
{
    auto result = Morvek({"--events", "text", archive_, "BAD.CIR"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "beep\nmessage: Wrong signature 1\n");
    EXPECT_NE(result.out.find("0 m :: m.tm :: 4\r\n\r\n"), std::string::npos);

    result = Morvek({"--events", "text", archive_, "empty.cir"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "beep\nmessage: Error. Size of file = 0.\n");
}

constexpr std::uint8_t kFill[3] = {0, 64, 128};

class CliPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TmFileSpec tm;
        tm.chunks = {ColourCubePalette(), EncodeTmImage("stone", TestCard(16, 8, kFill)),
                     EncodeTmImage("", TestCard(8, 8, kFill)), EncodeTmImage("..", TestCard(4, 4, kFill))};
        TmFileSpec wrongIdentifier;
        wrongIdentifier.identifier = std::string(4, '\0');
        XmgHeaderFields noWidth;
        noWidth.height = 4;
        WriteFile(archive_, BuildXArc({{"pics\\card.xmg", EncodeXmg(TestCard(10, 6, kFill), kFill)},
                                       {"tex\\wall.tm", BuildTm(tm)},
                                       {"zero.xmg", XmgHeader(noWidth)},
                                       {"bad.tm", BuildTm(wrongIdentifier)}}));
    }

    std::unique_ptr<Bitmap> Decoded(const std::string& entryBytes)
    {
        TXMGFile xmg;
        ReadXMG(AsBytes(entryBytes), xmg);
        return XMGToBitmap(xmg);
    }

    TempDir dir_;
    std::string archive_ = dir_ / "p.xarc";
};

TEST_F(CliPictureTest, TextShowsHeadersUpToTheFirstZero)
{
    EXPECT_EQ(Morvek({"text", archive_, "pics\\card.xmg"}).out.substr(0, 30), "RGB: 0 64 128  [ 00 40 80 ]\r\nW");
    EXPECT_EQ(Morvek({"text", archive_, "tex\\wall.tm"}).out,
              "Identifer: BIFF\r\nVersion  3\r\nUnknonw1 0\r\nUnknonw2 0\r\nChunks   4  piii\r\nNames : \r\n  stone\r\n  \r\n  ..\r\n");
    EXPECT_EQ(Morvek({"text", archive_, "tex\\wall.tm", "--chunks"}).out.substr(0, 30), "0)  W:0 H:0\r\n1) stone W:16 H:8");
    const auto bad = Morvek({"--events", "text", archive_, "bad.tm"});
    EXPECT_EQ(bad.out, "Identifer: ");
    EXPECT_EQ(bad.err, "message: Error. Wrong identifer : '\n");
}

TEST_F(CliPictureTest, RenderWritesTheDecodedPictureAtTheChosenBrightness)
{
    const std::string png = dir_ / "card.png";
    ASSERT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", png}).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const auto expected = Decoded(EncodeXmg(TestCard(10, 6, kFill), kFill));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected->Bytes()));

    const std::string brighter = dir_ / "brighter.bmp";
    ASSERT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", brighter, "--steps", "10"}).status, 0);
    AdjustBrightness(*expected, FactorAfterPresses(10));
    const std::string bmp = ReadFile(brighter);
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[54 + 2]), expected->Row(5)[0]);  // bottom row first, blue last

    const std::string disguised = dir_ / "really-a-bmp.jpg";
    ASSERT_EQ(Morvek({"render", archive_, "--index", "1", "-o", disguised, "--format", "bmp", "--image", "2"}).status, 0);
    EXPECT_EQ(ReadFile(disguised).substr(0, 2), "BM");
}

TEST_F(CliPictureTest, RenderReportsPicturesThatCannotBeMade)
{
    auto result = Morvek({"--events", "render", archive_, "zero.xmg", "-o", dir_ / "z.png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "message: Error. Size of file = 0.\nbeep\n");
    result = Morvek({"--events", "render", archive_, "bad.tm", "-o", dir_ / "b.png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "message: Error. Wrong identifer : '\nmessage: Error. BitMap = 0.\nbeep\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b.png"));
    EXPECT_EQ(Morvek({"render", archive_, "pics\\card.xmg", "-o", dir_ / "x.gif"}).status, 2);
}

TEST_F(CliPictureTest, ConvertNamesTmImagesAfterTheirChunksWhenThatIsSafe)
{
    const std::string out = dir_ / "out";
    const auto result = Morvek({"convert", archive_, "-o", out, "--format", "bmp"});
    EXPECT_EQ(result.status, 1);  // zero.xmg gives no picture; bad.tm has no numbered image
    EXPECT_EQ(result.out, "converted 4 pictures from 4 entries into " + out + "; 1 failed\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/pics/card.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/stone.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/wall2.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/tex/wall3.bmp"));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 5u);  // the archive and the four pictures
}

}  // namespace
}  // namespace morvek
