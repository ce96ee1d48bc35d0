/*
 * Checks the TM texture reader and its picture and text views against files built byte by byte
 * with the TmEncoder fixture. ReadTM turns a file into a TTMFile whose Chunks list the chunk tree
 * depth first; TMToBitmap then picks an image and a palette from that list, records the pick in a
 * TmChoice and draws it; TMHeaderText and TMInfoText describe the same record as text. A
 * RecordingEvents made at the start of a test collects the beeps and messages raised while it
 * exists, so it is created before any reading or drawing. Damaged, truncated, oversized and deeply
 * nested files are covered alongside well-formed ones.
 */
#include <gtest/gtest.h>

#include "fixtures/TmEncoder.h"
#include "formats/tm/Tm.h"
#include "formats/tm/TmPicture.h"
#include "support/PixelAt.h"
#include "support/RecordingEvents.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using testing::PixelAt;
using testing::RecordingEvents;

// Encodes the spec and reads it into a fresh record, so each call starts from an empty TTMFile.
TTMFile Read(const TmFileSpec& texture)
{
    TTMFile tm;
    ReadTM(AsBytes(BuildTm(texture)), tm, PresentAfterCall{});
    return tm;
}

// Type 7 is neither palette nor image here; such chunks only give the tree its shape.
TmChunkSpec Other(std::vector<TmChunkSpec> children = {})
{
    TmChunkSpec chunk;
    chunk.type = 7;
    chunk.children = std::move(children);
    return chunk;
}

TmChunkSpec Palette(std::size_t colours)
{
    // Entry i is (i, 2i mod 256, 200), so entry 3 is (3, 6, 200); channels are 16-bit so a test
    // can store a value past 255.
    std::vector<std::array<std::uint16_t, 3>> entries;
    for (std::size_t i = 0; i < colours; ++i)
        entries.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i * 2 % 256), 200});
    return PaletteChunk(entries);
}

// An image whose level-k pixel (x, y) holds index x + w * y + k (mod 256).
TmChunkSpec Image(std::string name, std::int32_t w, std::int32_t h, std::int32_t mips)
{
    // The level's width is w >> k, so for w 8, level 1 pixel (1, 2) holds 1 + 4 * 2 + 1 = 10.
    return ImageChunk(std::move(name), w, h, mips, [w](std::int32_t x, std::int32_t y, std::int32_t k) {
        return static_cast<std::uint8_t>((x + (w >> k) * y + k) % 256);
    });
}

TEST(ReadTM, FlattensTheTreeDepthFirstWithLevels)
{
    RecordingEvents events;
    TmFileSpec texture;
    // One root with two children, the first holding a grandchild: depth first this gives levels 1,
    // 2, 3, 2 and two children on the root.
    texture.chunks = {Other({Other({Other()}), Other()})};
    const TTMFile tm = Read(texture);
    ASSERT_EQ(tm.Chunks.size(), 4u);
    EXPECT_EQ(tm.Chunks[0].Level, 1);
    EXPECT_EQ(tm.Chunks[1].Level, 2);
    EXPECT_EQ(tm.Chunks[2].Level, 3);
    EXPECT_EQ(tm.Chunks[3].Level, 2);
    EXPECT_EQ(tm.Chunks[0].ChildCount, 2);
    // The first chunk's data follows the 20-byte file header and its own 16-byte chunk header: 20
    // + 16 = 36.
    EXPECT_EQ(tm.Chunks[0].Body.DataOffset, 36);
    EXPECT_EQ(events.events, std::vector<std::string>(4, "beep"));  // one per other chunk
}

TEST(ReadTM, IdentifierCaseVersionRulesAndChunkHeaderLength)
{
    for (const char* identifier : {"biff", "BiFf"}) {
        RecordingEvents events;
        TmFileSpec texture;
        texture.identifier = identifier;
        texture.chunks = {Palette(2)};
        EXPECT_EQ(Read(texture).Chunks.size(), 1u) << identifier;
        EXPECT_TRUE(events.events.empty());
    }
    for (std::int32_t version : {1, 2, 3}) {
        RecordingEvents events;
        TmFileSpec texture;
        texture.version = version;
        texture.chunks = {Palette(1), Image("A", 2, 2, 1)};
        const TTMFile tm = Read(texture);
        ASSERT_EQ(tm.Chunks.size(), 2u) << version;
        EXPECT_EQ(tm.Chunks[1].Body.Name, "A");
        // Only a version-2 file gives the palette's Unknown5 as 0x55 and only version 1 beeps; the
        // image name reading "A" in every version shows the chunk header is taken at each
        // version's length.
        EXPECT_EQ(tm.Chunks[0].Body.Unknown5, version == 2 ? 0x55 : 0);
        EXPECT_EQ(events.events, version == 1 ? std::vector<std::string>{"beep"} : std::vector<std::string>{});
    }
}

TEST(ReadTM, AWrongIdentifierClearsTheRecord)
{
    RecordingEvents events;
    TmFileSpec texture;
    texture.identifier = "BIFX";
    texture.unknown1 = 5;
    texture.chunks = {Palette(1)};
    const TTMFile tm = Read(texture);
    // A wrong identifier gives exactly one message and leaves the record as if nothing were read:
    // Unknown1 drops from 5 back to 0.
    EXPECT_EQ(events.events, std::vector<std::string>{"message: Error. Wrong identifer : 'BIFX' ."});
    EXPECT_EQ(tm.Unknown1, 0);
    EXPECT_TRUE(tm.Chunks.empty());
    EXPECT_EQ(tm.ImageCount, 0);
}

TEST(ReadTM, NamesDropTheirTerminatorAndLevelsStopAtTheFirstEmptyOne)
{
    TmFileSpec texture;
    // Five levels announced for 8x8 give 8x8, 4x4, 2x2 and 1x1, then 0x0, which ends the list:
    // four levels kept, the last one byte, while MipCount still reports 5.
    TmChunkSpec eight = Image("ABCD", 8, 8, 5);
    // For 4x1, level 1 is 2x0 and holds no bytes, so only level 0 is kept.
    TmChunkSpec thin = Image("", 4, 1, 3);
    texture.chunks = {Palette(1), eight, thin, Other()};
    const TTMFile tm = Read(texture);
    ASSERT_EQ(tm.Chunks.size(), 4u);
    EXPECT_EQ(tm.Chunks[1].Body.Name, "ABCD");
    ASSERT_EQ(tm.Chunks[1].Body.Mips.size(), 4u);
    EXPECT_EQ(tm.Chunks[1].Body.Mips[3].size(), 1u);
    EXPECT_EQ(tm.Chunks[1].Body.MipCount, 5);
    EXPECT_EQ(tm.Chunks[2].Body.Name, "");
    EXPECT_EQ(tm.Chunks[2].Body.Mips.size(), 1u);
    EXPECT_EQ(tm.Chunks[3].ChunkType, 7);  // the trailer after the 1-byte level was in place
}

TEST(ReadTM, ImageCountStartsAfterTheFirstPalette)
{
    TmFileSpec texture;
    // A before the palette is not counted; B and C after it make 2. A header count of 0 leaves
    // ImageCount at 0, and a negative count reads no chunks at all.
    texture.chunks = {Image("A", 1, 1, 1), Palette(1), Image("B", 1, 1, 1), Image("C", 1, 1, 1)};
    EXPECT_EQ(Read(texture).ImageCount, 2);
    texture.chunkCount = 0;
    EXPECT_EQ(Read(texture).ImageCount, 0);
    texture.chunkCount = -4;
    EXPECT_TRUE(Read(texture).Chunks.empty());
}

TEST(ReadTM, DamagedChunksShowOneMessageEach)
{
    // Each spec lists identifier, version, two zero fields, an optional chunk count (nullopt
    // leaves the fixture's own) and the chunks.
    const struct {
        const char* what;
        TmFileSpec texture;
        std::string message;
        std::size_t chunks;
    } cases[] = {
        {"begin marker 0 on the fourth record",
         {"BIFF",
          3,
          0,
          0,
          std::nullopt,
          {Palette(1), Other({Other(),
                              [] {
                                  auto c = Other();
                                  // The fourth record depth first (palette, outer Other, first
                                  // child, this one); the message numbers it 3 and all four
                                  // records are kept.
                                  c.beginMarker = 0;
                                  return c;
                              }()})}},
         "message: Error. Wrong begin marker :0  Chunk:3",
         4},
        {"back marker FF",
         {"BIFF",
          3,
          0,
          0,
          std::nullopt,
          {[] {
               auto c = Palette(1);
               // A bad back marker on the first chunk keeps only that chunk; the second palette is
               // never read.
               c.backMarker = 255;
               return c;
           }(),
           Palette(1)}},
         "message: Error. Wrong back marker :FF",
         1},
        {"blue 256 in entry 5",
         {"BIFF",
          3,
          0,
          0,
          std::nullopt,
          {[] {
               auto c = Palette(8);
               // Blue 256 in entry 5 of 8 fails the colour check, and only the damaged palette is
               // kept.
               c.palette[5][2] = 256;
               return c;
           }(),
           Palette(1)}},
         "message: Wrong color type 1 : 256 Ind:5",
         1},
        {"one chunk more than present",
         {"BIFF", 3, 0, 0, 3, {Palette(1), Palette(1)}},
         "message: Error. Wrong begin marker :0  Chunk:2",
         3},
    };
    // Beeps from Other chunks are dropped so each case sees only its message; in the last case a
    // count of 3 over two chunks makes the third read find begin marker 0 past the data, numbered
    // 2, and three chunks are kept.
    for (const auto& c : cases) {
        RecordingEvents events;
        const TTMFile tm = Read(c.texture);
        std::vector<std::string> messages;
        for (const std::string& event : events.events)
            if (event != "beep")
                messages.push_back(event);
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(tm.Chunks.size(), c.chunks) << c.what;
    }
}

TEST(ReadTM, SilentStopsKeepWhatWasRead)
{
    RecordingEvents events;
    TmFileSpec negativePalette;
    TmChunkSpec palette = Palette(0);
    negativePalette.chunks = {Palette(1), palette};
    std::string bytes = BuildTm(negativePalette);
    // Patch the second palette's count (after its 16-byte chunk header) to -1.
    const std::size_t count = bytes.size() - 8 - 4;
    bytes.replace(count, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    TTMFile tm;
    ReadTM(AsBytes(bytes), tm, PresentAfterCall{});
    // A negative colour count stops reading without any event, yet both chunks stay.
    EXPECT_EQ(tm.Chunks.size(), 2u);
    EXPECT_TRUE(events.events.empty());

    TmFileSpec hugeLevel;
    TmChunkSpec image = Image("big", 1, 1, 1);
    // A 65536 by 65536 level claims 2^32 bytes with none in the file: the chunk is kept with no
    // levels and no event.
    image.width = 65536;
    image.height = 65536;
    image.levels.clear();
    hugeLevel.chunks = {Palette(1), image};
    tm = Read(hugeLevel);
    EXPECT_EQ(tm.Chunks.size(), 2u);
    EXPECT_TRUE(tm.Chunks[1].Body.Mips.empty());
    EXPECT_TRUE(events.events.empty());
}

TEST(ReadTM, HugeCountsWithLittleDataAllocateLittle)
{
    RecordingEvents events;
    TmFileSpec texture;
    TmChunkSpec palette = Palette(1);
    palette.palette.clear();
    texture.chunks = {palette};
    std::string bytes = BuildTm(texture);
    // With no entry bytes after it, the list must stay tiny however large the count: at most 2
    // entries.
    bytes.replace(bytes.size() - 12, 4, std::string("\xFF\xFF\xFF\x7F", 4));  // 2^31-1 colours
    TTMFile tm;
    ReadTM(AsBytes(bytes), tm, PresentAfterCall{});
    ASSERT_EQ(tm.Chunks.size(), 1u);
    EXPECT_LE(tm.Chunks[0].Body.Palette.size(), 2u);

    TmFileSpec cut;
    cut.chunks = {Palette(1), ImageChunk("w", 2, 2, 1, [](auto...) { return 0; })};
    cut.chunks[1].width = 30000;
    // 30000 by 30000 announces 900,000,000 level bytes over 4 present; level 0 may hold at most
    // 16.
    cut.chunks[1].height = 30000;
    tm = Read(cut);
    ASSERT_EQ(tm.Chunks.size(), 2u);
    EXPECT_LE(tm.Chunks[1].Body.Mips[0].size(), 16u);
}

TEST(ReadTM, NestingDeeperThanTheLimitFailsInOrder)
{
    RecordingEvents events;
    // A header announcing one chunk, then 5000 copies of a chunk with its 20-byte file header cut
    // off, each claiming one child, so every copy nests inside the one before.
    std::string bytes = BuildTm({"BIFF", 3, 0, 0, 1, {}});
    TmChunkSpec leaf = Other();
    leaf.childCount = 1;
    std::string chunk = BuildTm({"BIFF", 3, 0, 0, 1, {leaf}}).substr(20);
    for (int i = 0; i < 5000; ++i)
        bytes += chunk;
    TTMFile tm;
    ReadTM(AsBytes(bytes), tm, PresentAfterCall{});
    // Reading stops one chunk past the depth limit, and the depth message is the last event, after
    // the beeps of the chunks read before it.
    EXPECT_EQ(tm.Chunks.size(), static_cast<std::size_t>(kTmMaxDepth) + 1);
    EXPECT_EQ(events.events.back(), "message: Error. Chunks nested too deep.  Chunk:1024");
}

// --- pictures --------------------------------------------------------------

std::unique_ptr<Bitmap> Draw(const TTMFile& tm, std::int32_t number, bool mipmaps, TmChoice& choice)
{
    return TMToBitmap(tm, number, mipmaps, choice, PresentAfterCall{});
}

TEST(TMToBitmap, ImageNumbersCountFromTheFirstPaletteAndFallBackToRecordsZeroAndOne)
{
    TmFileSpec texture;
    texture.chunks = {Palette(4), Image("A", 1, 1, 1), Image("B", 1, 1, 1)};
    const TTMFile tm = Read(texture);
    // Numbers count images after the first palette: 1 is A at record 1 and 2 is B at record 2; 3,
    // 0 and -1 are out of range and fall back to record 1.
    const struct {
        std::int32_t number;
        std::int32_t image;
    } cases[] = {{1, 1}, {2, 2}, {3, 1}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        TmChoice choice;
        EXPECT_NE(Draw(tm, c.number, true, choice), nullptr);
        EXPECT_EQ(choice.ImageIndex, c.image) << c.number;
        EXPECT_EQ(choice.PaletteIndex, 0);
    }

    texture.chunks = {Image("A", 1, 1, 1), Palette(4), Image("B", 1, 1, 1)};
    const TTMFile imageFirst = Read(texture);
    TmChoice choice;
    EXPECT_NE(Draw(imageFirst, 1, true, choice), nullptr);
    EXPECT_EQ(choice.ImageIndex, 2);
    // With the image first, number 1 is B at record 2; number 5 falls back to records 0 and 1,
    // where record 1 is the palette, so nothing is drawn but the fallback stays in the choice.
    EXPECT_EQ(Draw(imageFirst, 5, true, choice), nullptr);
    EXPECT_EQ(choice.PaletteIndex, 0);
    EXPECT_EQ(choice.ImageIndex, 1);

    texture.chunks = {Palette(4)};
    EXPECT_EQ(Draw(Read(texture), 1, true, choice), nullptr);
    // With no image at all, both indices come back -1.
    EXPECT_EQ(choice.PaletteIndex, -1);
    EXPECT_EQ(choice.ImageIndex, -1);
}

TEST(TMToBitmap, EachImageTakesTheMostRecentPalette)
{
    TmFileSpec texture;
    TmChunkSpec second = Palette(4);
    second.palette[0] = {9, 9, 9};
    texture.chunks = {Palette(4), ImageChunk("A", 1, 1, 1, [](auto...) { return 0; }), second,
                      ImageChunk("B", 1, 1, 1, [](auto...) { return 0; })};
    const TTMFile tm = Read(texture);
    TmChoice choice;
    // A uses the first palette, whose entry 0 is (0, 0, 200), packed as red | green << 8 | blue <<
    // 16; B takes the second palette, record 2.
    EXPECT_EQ(PixelAt(*Draw(tm, 1, false, choice), 0, 0), 200u << 16);
    EXPECT_EQ(PixelAt(*Draw(tm, 2, false, choice), 0, 0), 9u | 9u << 8 | 9u << 16);
    EXPECT_EQ(choice.PaletteIndex, 2);
}

TEST(TMToBitmap, MipmapsStackWithFourRowGaps)
{
    TmFileSpec texture;
    texture.chunks = {Palette(256), Image("M", 8, 8, 4)};
    TTMFile tm = Read(texture);
    TmChoice choice;
    auto all = Draw(tm, 1, true, choice);
    EXPECT_EQ(all->Width(), 8);
    // Heights 8, 4, 2 and 1 with a 4-row gap between levels: 8 + 4 + 4 + 4 + 2 + 4 + 1 = 27, so
    // level 1 starts at row 12, level 2 at 20 and level 3 at 26.
    EXPECT_EQ(all->Height(), 27);
    const auto colour = [](std::uint32_t index) { return index | (index * 2 % 256) << 8 | 200u << 16; };
    // Pixel (0, 0) of level k holds index k, so each level's top-left colour names it.
    EXPECT_EQ(PixelAt(*all, 0, 12), colour(1));  // level 1 starts at row 12
    EXPECT_EQ(PixelAt(*all, 0, 20), colour(2));  // level 2 at row 20
    EXPECT_EQ(PixelAt(*all, 0, 26), colour(3));  // level 3 at row 26
    EXPECT_EQ(PixelAt(*all, 0, 8), 0xFFFFFFu);   // gap
    EXPECT_EQ(PixelAt(*all, 5, 12), 0xFFFFFFu);  // right of a smaller level
    EXPECT_EQ(Draw(tm, 1, false, choice)->Height(), 8);

    texture.chunks[1].mipCount = 5;
    tm = Read(texture);
    all = Draw(tm, 1, true, choice);
    // A fifth announced level of 0x0 adds only another 4-row gap: 27 + 4 = 31.
    EXPECT_EQ(all->Height(), 31);
    EXPECT_EQ(PixelAt(*all, 0, 30), 0xFFFFFFu);

    texture.chunks[1] = Image("Z", 8, 8, 0);
    all = Draw(Read(texture), 1, true, choice);
    ASSERT_NE(all, nullptr);
    // With no levels the result is an empty 0x0 bitmap, not null.
    EXPECT_EQ(all->Width(), 0);
    EXPECT_EQ(all->Height(), 0);
}

TEST(TMToBitmap, PixelsReadRowsOfTheLevelAndOutOfPaletteIndicesBeep)
{
    RecordingEvents events;
    TmFileSpec texture;
    texture.chunks = {Palette(6), Image("R", 4, 2, 1)};
    const TTMFile tm = Read(texture);
    TmChoice choice;
    const auto bitmap = Draw(tm, 1, true, choice);
    // Pixel (x, y) holds x + 4y: (3, 1) is 7 and (1, 1) is 5; with six palette entries the
    // expected red for 7 is 0xFF.
    EXPECT_EQ(PixelAt(*bitmap, 3, 1) & 0xFF, 7u % 256 < 6 ? 7u : 0xFFu);  // byte 7 is outside the palette: white
    EXPECT_EQ(PixelAt(*bitmap, 1, 1) & 0xFF, 5u);                         // byte 5
    EXPECT_EQ(events.events, std::vector<std::string>(2, "beep"));        // bytes 6 and 7
}

TEST(TMToBitmap, LevelBytesTheDataDidNotCoverDrawAsIndexZero)
{
    RecordingEvents events;
    TmFileSpec texture;
    texture.chunks = {Palette(3), ImageChunk("cut", 4, 4, 2, [](auto...) { return 2; })};
    std::string bytes = BuildTm(texture);
    // The 8 trailing bytes, the 4 bytes of the 2x2 second level and 14 of the first level's 16 are
    // cut.
    bytes.resize(bytes.size() - 8 - 4 - 14);  // ends two bytes into the first level
    TTMFile tm;
    ReadTM(AsBytes(bytes), tm, PresentAfterCall{});
    TmChoice choice;
    const auto bitmap = TMToBitmap(tm, 1, true, choice, PresentAfterCall{});
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelAt(*bitmap, 1, 0), 2u | 4u << 8 | 200u << 16);  // a byte that arrived
    EXPECT_EQ(PixelAt(*bitmap, 3, 3), 200u << 16);                 // index 0
    // Row 8 is the second level's first row: 4 rows of level 0 plus the 4-row gap.
    EXPECT_EQ(PixelAt(*bitmap, 1, 8), 200u << 16);                 // the second level had no bytes at all
}

TEST(TMToBitmap, AnnouncedLevelsBeyondAnyPictureGiveNoBitmap)
{
    TmFileSpec texture;
    texture.chunks = {Palette(1), Image("many", 1, 1, 1)};
    // An announced level count no picture could hold refuses the stacked drawing, while level 0
    // alone still draws.
    texture.chunks[1].mipCount = INT32_MAX;
    TmChoice choice;
    EXPECT_EQ(Draw(Read(texture), 1, true, choice), nullptr);
    EXPECT_NE(Draw(Read(texture), 1, false, choice), nullptr);
}

TEST(TmTexts, HeaderTextAndChunkList)
{
    TmFileSpec texture;
    texture.version = 2;
    texture.unknown1 = 26;
    texture.chunkCount = 2;
    TmChunkSpec palette = Palette(1);
    palette.children = {Image("A", 1, 1, 1), Image("B", 2, 3, 1)};
    texture.chunks = {palette, Other()};
    TTMFile tm = Read(texture);
    // Unknown1 prints in hex (26 as 1A); the chunk line takes the header's count of 2 and four
    // letters, one for each flattened chunk, and the names list only the images.
    EXPECT_EQ(
        TMHeaderText(tm),
        "Identifer: BIFF\r\nVersion  2\r\nUnknonw1 1A\r\nUnknonw2 0\r\nChunks   2  pii_\r\nNames : \r\n  A\r\n  B\r\n");
    // One line for each flattened chunk, numbered from 0; chunks that are not images show an empty
    // name and 0 by 0.
    EXPECT_EQ(TMInfoText(tm), "0)  W:0 H:0\r\n1) A W:1 H:1\r\n2) B W:2 H:3\r\n3)  W:0 H:0\r\n");
}

}  // namespace
}  // namespace morvek
