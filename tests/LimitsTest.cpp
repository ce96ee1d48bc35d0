// Limits that hostile entries and files run into: picture files that cannot
// be encoded keep the old file and say why, pictures above the bitmap limit
// say so, the stored factor stays showable, settings files that are too
// large or linked are handled, and a texture's images are found in one walk.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "imaging/Brightness.h"
#include "imaging/PictureWriters.h"
#include "settings/IniFile.h"
#include "settings/StoredNumber.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;
namespace fs = std::filesystem;

// Runs work and returns the text of any std::exception it throws. It returns "<no error>"
// otherwise, so a call that throws nothing fails the comparison with a readable value.
std::string ErrorText(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(PictureFiles, AFailedEncodingKeepsTheOldFileAndGivesTheEncodersReason)
{
    TempDir dir;
    const std::string target = dir / "wide.jpg";
    WriteFile(target, "old picture");
    // One pixel over the 65,500 JPEG limit in each direction, while still inside Bitmap's own
    // limit.
    const auto wide = Bitmap::Create(65501, 1);
    const auto high = Bitmap::Create(1, 65501);
    EXPECT_EQ(ErrorText([&] { WriteJpeg(*wide, target); }), "JPEG pictures can be at most 65,500 pixels wide");
    EXPECT_EQ(ErrorText([&] { WriteJpeg(*high, target); }), "JPEG pictures can be at most 65,500 pixels high");
    // The failed writes leave the old file untouched, and the count of one entry shows that no
    // temporary file was left beside it.
    EXPECT_EQ(ReadFile(target), "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(PictureFiles, AreRenamedIntoPlaceAndReportAMissingFolder)
{
    TempDir dir;
    const auto picture = Bitmap::Create(3, 2);
    // Each format replaces an existing file; afterwards the folder holds exactly the three
    // pictures, so nothing else is left behind.
    for (PictureFormat format : {PictureFormat::Bmp, PictureFormat::Jpeg, PictureFormat::Png}) {
        const std::string target = dir / (std::string("p") + PictureExtension(format));
        WriteFile(target, "old");
        WritePicture(*picture, target, format);
        EXPECT_NE(ReadFile(target), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
    // A target inside a folder that does not exist yields an error mentioning "Cannot create
    // file".
    EXPECT_NE(ErrorText([&] { WriteBmp(*picture, dir / "missing/p.bmp"); }).find("Cannot create file"),
              std::string::npos);
}

TEST(PictureFiles, APictureAboveTheBitmapLimitSaysSo)
{
    RecordingEvents events;
    XmgHeaderFields header;
    // 70000 exceeds the 65536 width that Bitmap::Create accepts, so decoding gives no bitmap and a
    // problem naming the size.
    header.width = 70000;
    header.height = 2;
    const DecodedEntry decoded = DecodeEntry(EntryKind::Xmg, AsBytes(XmgHeader(header)), {});
    EXPECT_EQ(decoded.picture.bitmap, nullptr);
    EXPECT_NE(decoded.picture.problem.find("70000 x 2 pixels"), std::string::npos) << decoded.picture.problem;

    // A header with default fields must decode without a problem, so the message is not raised for
    // every picture.
    const DecodedEntry small = DecodeEntry(EntryKind::Xmg, AsBytes(XmgHeader({})), {});
    EXPECT_TRUE(small.picture.problem.empty());
}

TEST(StoredFactor, StaysWithinWhatTheLabelAndTheStepsCanShow)
{
    // Finite factors beyond plus or minus kLargestFactor are clamped to it, and NaN falls back to
    // 1.
    EXPECT_EQ(ClampedFactor(1e39), kLargestFactor);
    EXPECT_EQ(ClampedFactor(-1e39), -kLargestFactor);
    EXPECT_EQ(ClampedFactor(std::numeric_limits<double>::quiet_NaN()), 1.0f);
    EXPECT_EQ(ClampedFactor(1.5), 1.5f);
    float factor = static_cast<float>(kLargestFactor);
    // Stepping brighter from the largest factor a hundred times must not move past it.
    for (int i = 0; i < 100; ++i)
        factor = BrighterStep(factor);
    EXPECT_EQ(factor, static_cast<float>(kLargestFactor));
    // Stored text that would parse to infinity, NaN or an overflow is refused outright.
    EXPECT_FALSE(ParseStoredNumber("inf").has_value());
    EXPECT_FALSE(ParseStoredNumber("nan").has_value());
    EXPECT_FALSE(ParseStoredNumber("1e400").has_value());
}

TEST(SettingsFile, OneAboveTheLimitIsIgnoredAndNeverWritten)
{
    TempDir dir;
    const std::string path = dir / "big.INI";
    // The content is larger than kLargestFile, so Load treats the file as holding no values.
    const std::string text = "[TForm1]\nBrightness1=2\n" + std::string(IniFile::kLargestFile, ';') + "\n";
    WriteFile(path, text);
    IniFile file = IniFile::Load(path);
    EXPECT_FALSE(file.Value("TForm1", "Brightness1").has_value());
    file.SetValue("TForm1", "Brightness1", "3");
    // Saving refuses too, and the file keeps every byte of its original text.
    EXPECT_FALSE(file.Save(path));
    EXPECT_EQ(ReadFile(path), text);
}

TEST(SettingsFile, WrittenBackItReadsTheSameSectionsWhateverTheLineEnds)
{
    // A section line ending in two CRs, CR LF lines and a last line without
    // an end: what is set in [TForm1] stays there once written and read again.
    IniFile file = IniFile::Parse("[TForm1]\r\nLeft=1\r\n[Other]\r\r\nKeep=this\r\n[TForm1]\nTop=2");
    EXPECT_EQ(file.Value("Other", "Keep").value_or(""), "this");
    file.SetValue("TForm1", "Brightness1", "1.5");
    const IniFile again = IniFile::Parse(file.Text());
    EXPECT_EQ(again.Value("TForm1", "Brightness1").value_or(""), "1.5");
    EXPECT_EQ(again.Value("TForm1", "Left").value_or(""), "1");
    EXPECT_EQ(again.Value("Other", "Keep").value_or(""), "this");
    // The text is stable: writing again after reparsing gives identical text.
    EXPECT_EQ(again.Text(), file.Text());
}

TEST(SettingsFile, ALinkedFileIsWrittenAtItsTarget)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "dotfiles");
    WriteFile(dir / "dotfiles/real.INI", "[TForm1]\nBrightness1=2\n");
    fs::create_symlink("dotfiles/real.INI", dir.Path() / "link.INI");
    IniFile file = IniFile::Load(dir / "link.INI");
    EXPECT_EQ(file.Value("TForm1", "Brightness1").value_or(""), "2");
    file.SetValue("TForm1", "Brightness1", "3");
    ASSERT_TRUE(file.Save(dir / "link.INI"));
    // After saving, the link is still a link and the target holds the new text.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.INI"));
    EXPECT_EQ(ReadFile(dir / "dotfiles/real.INI"), "[TForm1]\nBrightness1=3\n");
    // The target's folder holds only real.INI, so no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "dotfiles"), fs::directory_iterator()), 1);

    // A link to a file not made yet is made there.
    fs::create_symlink("dotfiles/new.INI", dir.Path() / "fresh.INI");
    ASSERT_TRUE(file.Save(dir / "fresh.INI"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "dotfiles/new.INI"));
}

TEST(TmNumberedImages, EveryImageAfterAPaletteWithItsOwnPalette)
{
    RecordingEvents events;
    TmFileSpec layout;
    const auto one = [](int, int, int) { return 0; };
    // Chunk 0 is an image before any palette, so it has no palette to pair with; the images at 2
    // and 4 pair with the palettes at 1 and 3 that precede them.
    layout.chunks = {ImageChunk("before", 1, 1, 1, one), PaletteChunk({{1, 2, 3}}), ImageChunk("a", 1, 1, 1, one),
                     PaletteChunk({{4, 5, 6}}), ImageChunk("b", 2, 1, 1, one)};
    DecodeRequest readOnly;
    // Only parsing is needed here; the pictures are drawn one by one below.
    readOnly.drawPicture = false;
    const ParsedEntry parsed = DecodeEntry(EntryKind::Tm, AsBytes(BuildTm(layout)), readOnly).parsed;
    const std::vector<TmChoice> images = TmNumberedImages(std::get<TTMFile>(parsed));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].PaletteIndex, 1);
    EXPECT_EQ(images[0].ImageIndex, 2);
    EXPECT_EQ(images[1].PaletteIndex, 3);
    EXPECT_EQ(images[1].ImageIndex, 4);
    std::vector<std::string> drawn;
    const EntryFormat& texture = FormatOf(EntryKind::Tm);
    // Pictures are numbered from 1 in order, and drawing by the same number gives the same image,
    // named "a" for 1 and "b" for 2, with widths 1 and 2.
    texture.forEachPicture(parsed, false, [&](std::int32_t number, EntryPicture picture) {
        drawn.push_back(std::to_string(number) + picture.imageName + std::to_string(picture.width));
        EXPECT_EQ(texture.draw(parsed, {number, false}).imageName, picture.imageName);
        return true;
    });
    EXPECT_EQ(drawn, (std::vector<std::string>{"1a1", "2b2"}));
    // Nothing was reported, so the image without a palette is skipped silently.
    EXPECT_TRUE(events.events.empty());
}

TEST(CirTextSource, PagesMakeTheWholeTextsAndStopNowhereElse)
{
    CirFixture fixture;
    fixture.materials = {{"a", "b", 1}, {"c", "d", 2}, {"e", "f", 3}};
    fixture.bones = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    fixture.meshes = {{0, {{1, 2}}, 1}, {1, {}, 0}, {2, {{0, 0}}, 3}};
    TCirFile cir;
    ASSERT_TRUE(ReadCirFile(AsBytes(BuildCir(fixture)), cir, PresentAfterCall{}));
    // With no level, the text is the level-3 summary, a CR LF and the mesh listing; with a level,
    // it is only that summary.
    const std::pair<std::optional<std::int32_t>, std::string> texts[] = {
        {std::nullopt, CirSummaryText(cir, 3) + "\r\n" + CirMeshText(cir)},
        {3, CirSummaryText(cir, 3)},
        {1, CirSummaryText(cir, 1)},
    };
    for (const auto& [level, whole] : texts) {
        // Page sizes range from one character to more than any piece: joining every page must
        // rebuild the text exactly, whatever the size.
        for (std::size_t page : {1, 2, 100}) {
            CirTextSource source(cir, level);
            std::string joined;
            while (!source.AtEnd())
                joined += source.Next(page);
            EXPECT_EQ(joined, whole) << page;
        }
    }
    CirTextSource source(cir, std::nullopt);
    // Here even a page of 1 returns the whole summary on the first call, and the next call returns
    // the separator and the first mesh line, so a page does not split these pieces.
    EXPECT_EQ(source.Next(1), CirSummaryText(cir, 3));
    EXPECT_EQ(source.Next(2), "\r\n0 a :: b :: 1\r\n");
}

}  // namespace
}  // namespace morvek::testing
