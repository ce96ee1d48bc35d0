// The vector kernels against their plain definitions, on the best target
// this processor has and on the portable scalar target forced through
// Highway's target mask: both must give the same bytes.

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "browse/FoldedSearch.h"
#include "browse/FolderPaths.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/tm/PaletteRows.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/TileKinds.h"
#include "formats/xmg/XmgBitmap.h"
#include "formats/xmg/XmgEncode.h"
#include "imaging/Brightness.h"
#include "support/RecordingEvents.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using testing::RecordingEvents;

// Best leaves Highway's own choice of target in place; Scalar forces the portable one.
enum class Target { Best, Scalar };
constexpr Target kTargets[] = {Target::Best, Target::Scalar};

const char* Name(Target target)
{
    return target == Target::Best ? "best target" : "scalar target";
}

// Runs `work` with the kernels dispatched to `target`.
void On(Target target, const std::function<void()>& work)
{
    if (target == Target::Best) {
        work();
        return;
    }
    // Restricting the supported targets to the scalar baseline and updating the chosen target
    // makes every dispatched kernel run its scalar code until the mask is cleared with 0 below.
    hwy::SetSupportedTargetsForTest(HWY_BASELINE_SCALAR);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    // An ASSERT failing inside work returns only from the lambda, so the targets are still
    // restored afterwards.
    work();
    hwy::SetSupportedTargetsForTest(0);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed)
{
    // A fixed seed gives the same bytes on every run and for both targets; each byte is the low 8
    // bits of one draw.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Counts long enough for several vectors of any width, and the tails.
constexpr std::size_t kCounts[] = {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 200, 1000};

TEST(ConvertYCbCrTiles, EqualsTheTileByTileConversionForEveryLumaAndChromaCombination)
{
    // For one Cr: every Cb with every luma, four lumas a group.
    std::vector<std::uint8_t> groups(256 * 64 * 6);
    // Tile cb * 64 + y holds lumas 4y to 4y + 3, so the 64 tiles of one Cb cover every luma 0 to
    // 255; 256 passes of Cr then cover all 2^24 combinations.
    std::vector<XmgTile> tiles(256 * 64);
    for (Target target : kTargets) {
        // Mismatches are counted rather than asserted so one wrong case neither stops the sweep
        // nor prints millions of failures.
        std::int64_t mismatches = 0;
        On(target, [&] {
            for (int cr = 0; cr < 256; ++cr) {
                for (int cb = 0; cb < 256; ++cb) {
                    for (int y = 0; y < 64; ++y) {
                        std::uint8_t* group = groups.data() + 6 * (cb * 64 + y);
                        for (int k = 0; k < 4; ++k)
                            group[k] = static_cast<std::uint8_t>(4 * y + k);
                        // Bytes 4 and 5 of each six-byte group carry Cr and Cb after the four
                        // lumas.
                        group[4] = static_cast<std::uint8_t>(cr);
                        group[5] = static_cast<std::uint8_t>(cb);
                    }
                }
                ConvertYCbCrTiles(groups.data(), tiles.size(), tiles.data());
                // Each batched result must equal the single-tile conversion of the same group.
                for (std::size_t i = 0; i < tiles.size(); ++i)
                    mismatches += tiles[i] != ConvertYCbCrTile(groups.data() + 6 * i);
            }
        });
        EXPECT_EQ(mismatches, 0) << Name(target);
    }
}

TEST(ConvertYCbCrTiles, WritesExactlyTheTilesAskedFor)
{
    const std::vector<std::uint8_t> groups = RandomBytes(6 * 1001, 7);
    for (Target target : kTargets) {
        for (std::size_t count : kCounts) {
            // One tile past count is filled with 0xA5 and must come back unchanged, for every
            // count in kCounts, including 0 and the lengths either side of vector widths.
            std::vector<XmgTile> tiles(count + 1);
            tiles[count].fill(0xA5);
            On(target, [&] { ConvertYCbCrTiles(groups.data(), count, tiles.data()); });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(tiles[i], ConvertYCbCrTile(groups.data() + 6 * i))
                    << Name(target) << ", " << i << " of " << count;
            XmgTile untouched;
            untouched.fill(0xA5);
            EXPECT_EQ(tiles[count], untouched) << Name(target) << ", " << count << " tiles";
        }
    }
}

TEST(CopyTilesToRowPair, UpperPixelsToTheTopRowAndLowerOnesToTheBottomRow)
{
    const std::vector<std::uint8_t> bytes = RandomBytes(12 * 1000, 11);
    std::vector<XmgTile> tiles(1000);
    std::memcpy(tiles.data(), bytes.data(), bytes.size());
    for (Target target : kTargets) {
        for (std::size_t count : kCounts) {
            // Each tile's first six bytes go to the top row and its last six to the bottom; a
            // sentinel byte past 6 * count shows that nothing more is written.
            std::vector<std::uint8_t> top(6 * count + 1, 0xA5);
            std::vector<std::uint8_t> bottom(6 * count + 1, 0xA5);
            On(target, [&] { CopyTilesToRowPair(tiles.data(), count, top.data(), bottom.data()); });
            std::vector<std::uint8_t> wantTop(6 * count + 1, 0xA5);
            std::vector<std::uint8_t> wantBottom(6 * count + 1, 0xA5);
            for (std::size_t i = 0; i < count; ++i) {
                std::memcpy(wantTop.data() + 6 * i, tiles[i].data(), 6);
                std::memcpy(wantBottom.data() + 6 * i, tiles[i].data() + 6, 6);
            }
            EXPECT_EQ(top, wantTop) << Name(target) << ", " << count << " tiles";
            EXPECT_EQ(bottom, wantBottom) << Name(target) << ", " << count << " tiles";
        }
    }
}

TEST(ApplyToneTable, EveryByteGoesThroughTheTable)
{
    ToneTable table;
    const std::vector<std::uint8_t> shuffled = RandomBytes(256, 3);
    std::memcpy(table.data(), shuffled.data(), 256);
    for (Target target : kTargets) {
        for (std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{256}, std::size_t{4099}}) {
            std::vector<std::uint8_t> bytes = RandomBytes(count, 5);
            // When there are that many, the first 256 bytes are set to 0 to 255 so every table
            // entry is used at least once; the rest stay random.
            for (std::size_t i = 0; i < std::min<std::size_t>(count, 256); ++i)
                bytes[i] = static_cast<std::uint8_t>(i);
            std::vector<std::uint8_t> want = bytes;
            for (std::uint8_t& b : want)
                b = table[b];
            On(target, [&] { ApplyToneTable(bytes, table); });
            EXPECT_EQ(bytes, want) << Name(target) << ", " << count << " bytes";
        }
    }
}

// Channels differ from index to index, so a wrong index or a swapped channel shows in the
// comparison.
std::vector<TmColor> Colours(std::size_t count)
{
    std::vector<TmColor> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        colours[i].Red = static_cast<std::uint8_t>(i * 7);
        colours[i].Green = static_cast<std::uint8_t>(255 - i);
        colours[i].Blue = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    return colours;
}

TEST(ExpandKnownIndices, ExpandsALeadingRunOfKnownIndicesAndStopsBeforeAnUnknownOne)
{
    const std::vector<std::uint8_t> indices = RandomBytes(1000, 13);
    // Palettes of 0 to 256 colours: with 0 no index is known, with 256 every index is.
    for (std::size_t paletteSize : {0, 1, 100, 255, 256}) {
        const PaletteChannels palette(Colours(paletteSize));
        for (Target target : kTargets) {
            for (std::size_t count : kCounts) {
                std::vector<std::uint8_t> rgb(3 * count, 0xA5);
                std::size_t done = 0;
                On(target, [&] { done = ExpandKnownIndices(indices.data(), count, palette, rgb.data()); });
                // The kernel reports how many leading indices it expanded; each of those must be
                // known and coloured, and the bytes past them untouched.
                ASSERT_LE(done, count);
                for (std::size_t i = 0; i < done; ++i) {
                    const std::uint8_t v = indices[i];
                    ASSERT_LT(v, paletteSize) << Name(target);
                    ASSERT_EQ(rgb[3 * i], palette.red[v]) << Name(target) << ", index " << i;
                    ASSERT_EQ(rgb[3 * i + 1], palette.green[v]);
                    ASSERT_EQ(rgb[3 * i + 2], palette.blue[v]);
                }
                for (std::size_t i = 3 * done; i < rgb.size(); ++i)
                    ASSERT_EQ(rgb[i], 0xA5) << Name(target);
                // The scalar target goes one index at a time, so it stops only
                // at an unknown index; with every index known any target
                // leaves less than a vector.
                if (target == Target::Scalar || paletteSize == 256) {
                    std::size_t firstUnknown = 0;
                    while (firstUnknown < count && indices[firstUnknown] < paletteSize)
                        ++firstUnknown;
                    if (target == Target::Scalar)
                        EXPECT_EQ(done, firstUnknown) << paletteSize << " colours, " << count << " indices";
                    else
                        EXPECT_LT(count - done, std::size_t{256}) << count << " indices";
                }
            }
        }
    }
}

// Rows of tiles of every sort: in the fill colour or one channel off it,
// given back by a group, greys shifted alike (some clamped), and noise.
struct TileRowPair {
    // Tile t's two upper pixels are six bytes of upper and its two lower pixels six bytes of
    // lower, both at offset 6 * t.
    std::vector<std::uint8_t> upper, lower;
};

TileRowPair TilesOfEverySort(std::size_t count, const std::uint8_t fill[3])
{
    std::mt19937 random(23);
    TileRowPair rows{std::vector<std::uint8_t>(6 * count), std::vector<std::uint8_t>(6 * count)};
    for (std::size_t t = 0; t < count; ++t) {
        std::uint8_t tile[12];
        // Draws of 3 and 4 both fall to default, so about two tiles in five are noise.
        switch (random() % 5) {
        case 0:
            // Every pixel in the fill colour, and in half of these tiles one bit of one byte is
            // flipped so they just miss it.
            for (int k = 0; k < 12; ++k)
                tile[k] = fill[k % 3];
            if (random() % 2 == 1)
                tile[random() % 12] ^= 1;
            break;
        case 1: {
            // Mild chroma with lumas in the middle, or none with lumas at 0
            // and 255: given back without clamping.
            const bool grey = random() % 3 == 0;
            std::uint8_t group[6];
            for (int k = 0; k < 4; ++k)
                group[k] = static_cast<std::uint8_t>(grey ? (random() % 2) * 255 : 60 + random() % 136);
            group[4] = static_cast<std::uint8_t>(grey ? 128 : 108 + random() % 41);
            group[5] = static_cast<std::uint8_t>(grey ? 128 : 108 + random() % 41);
            const XmgTile shown = ConvertYCbCrTile(group);
            std::copy(shown.begin(), shown.end(), tile);
            break;
        }
        case 2: {
            // A random colour with each pixel shifted by one amount from -20 to 20 on all three
            // channels, clamped at 0 and 255.
            const int base[3] = {static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                 static_cast<int>(random() % 256)};
            for (int k = 0; k < 4; ++k) {
                const int shift = static_cast<int>(random() % 41) - 20;
                for (int c = 0; c < 3; ++c)
                    tile[3 * k + c] = static_cast<std::uint8_t>(std::clamp(base[c] + shift, 0, 255));
            }
            break;
        }
        default:
            for (std::uint8_t& b : tile)
                b = static_cast<std::uint8_t>(random());
        }
        // Bytes 0 to 5 of the tile form the upper pair and bytes 6 to 11 the lower.
        std::memcpy(rows.upper.data() + 6 * t, tile, 6);
        std::memcpy(rows.lower.data() + 6 * t, tile + 6, 6);
    }
    return rows;
}

TEST(ClassifyTiles, EqualsTheTileByTileClassificationAndWritesOnlyTheTilesAskedFor)
{
    const std::uint8_t fill[3] = {200, 100, 0};
    const TileRowPair rows = TilesOfEverySort(1000, fill);
    for (Target target : kTargets) {
        std::size_t groupsFound = 0;
        for (std::size_t count : kCounts) {
            // Sentinels of 0xA5 past count in kinds and in the last six group bytes must survive
            // the call.
            std::vector<TileKind> kinds(count + 1, static_cast<TileKind>(0xA5));
            std::vector<std::uint8_t> groups(6 * count + 6, 0xA5);
            On(target,
               [&] { ClassifyTiles(rows.upper.data(), rows.lower.data(), count, fill, kinds.data(), groups.data()); });
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t group[6] = {};
                const TileKind kind = ClassifyTile(rows.upper.data() + 6 * i, rows.lower.data() + 6 * i, fill, group);
                ASSERT_EQ(kinds[i], kind) << Name(target) << ", tile " << i << " of " << count;
                // Group bytes are only defined for ExactGroup tiles, so only those are compared.
                if (kind == TileKind::ExactGroup) {
                    ++groupsFound;
                    ASSERT_TRUE(std::equal(group, group + 6, groups.data() + 6 * i)) << Name(target) << ", tile " << i;
                }
            }
            EXPECT_EQ(kinds[count], static_cast<TileKind>(0xA5)) << Name(target) << ", " << count << " tiles";
            EXPECT_TRUE(std::all_of(groups.end() - 6, groups.end(), [](std::uint8_t b) { return b == 0xA5; }))
                << Name(target) << ", " << count << " tiles";
        }
        // Summed over all counts, more than 300 tiles must be exact groups, so the group-writing
        // path is really exercised.
        EXPECT_GT(groupsFound, 300u) << Name(target);
    }
}

TEST(VectorKernels, PicturesEncodeAlikeOnBothTargets)
{
    const std::uint8_t fill[3] = {40, 90, 200};
    // Widths like 301 and 129 are not multiples of any vector width, so both targets meet tails.
    for (const auto& [width, height] : {std::pair{301, 77}, {129, 530}}) {
        const RgbPicture card = TestCard(width, height, fill);
        for (XmgEncoding encoding : {XmgEncoding::Lossless, XmgEncoding::Lossy}) {
            std::string best, scalar;
            On(Target::Best, [&] { best = EncodeXmg(card, fill, encoding); });
            On(Target::Scalar, [&] { scalar = EncodeXmg(card, fill, encoding); });
            EXPECT_TRUE(best == scalar) << width << "x" << height;
        }
    }
}

// Whole pictures, with odd sides, out-of-palette indices and every kind of
// tile, decode to the same bytes and events on both targets.
struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> events;
    // Equality covers both the pixel bytes and the list of events raised.
    bool operator==(const Decoded&) const = default;
};

Decoded DecodeXmg(const std::string& file)
{
    RecordingEvents events;
    TXMGFile xmg;
    ReadXMG(AsBytes(file), xmg, PresentAfterCall{});
    const std::unique_ptr<Bitmap> bitmap = XMGToBitmap(xmg, PresentAfterCall{});
    // The brightness adjustment is part of what must match on both targets.
    AdjustBrightness(*bitmap, 1.3);
    return {std::vector<std::uint8_t>(bitmap->Bytes(), bitmap->Bytes() + bitmap->ByteCount()), events.events};
}

Decoded DecodeTm(const std::string& file)
{
    RecordingEvents events;
    TTMFile tm;
    ReadTM(AsBytes(file), tm, PresentAfterCall{});
    TmChoice choice;
    // Image 1 is drawn with all its levels stacked.
    const std::unique_ptr<Bitmap> bitmap = TMToBitmap(tm, 1, true, choice, PresentAfterCall{});
    return {std::vector<std::uint8_t>(bitmap->Bytes(), bitmap->Bytes() + bitmap->ByteCount()), events.events};
}

TEST(VectorKernels, PicturesDecodeAlikeOnBothTargets)
{
    const std::uint8_t fill[3] = {40, 90, 200};
    // A lossy 301x77 and 300x78 give both odd and even sides; 129x65 takes the lossless path.
    const std::vector<std::string> xmgFiles = {
        EncodeXmg(TestCard(301, 77, fill), fill, XmgEncoding::Lossy),
        EncodeXmg(TestCard(300, 78, fill), fill, XmgEncoding::Lossy),
        EncodeXmg(TestCard(129, 65, fill), fill, XmgEncoding::Lossless),
    };
    // Level k is (259 >> k) by (131 >> k), so the ninth level is 1 by 0 and holds nothing.
    TmFileSpec texture;
    std::vector<std::array<std::uint16_t, 3>> colours;
    for (int i = 0; i < 200; ++i)
        colours.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(255 - i), 17});
    // Every 97th pixel's index lies past the palette.
    texture.chunks = {PaletteChunk(colours),
                      ImageChunk("odd", 259, 131, 9, [](std::int32_t x, std::int32_t y, std::int32_t k) {
                          return static_cast<std::uint8_t>((x + 259 * y) % 97 == 0 ? 230 : (x * 3 + y + k) % 200);
                      })};
    const std::string tmFile = BuildTm(texture);
    for (const std::string& file : xmgFiles) {
        Decoded best, scalar;
        On(Target::Best, [&] { best = DecodeXmg(file); });
        On(Target::Scalar, [&] { scalar = DecodeXmg(file); });
        EXPECT_TRUE(best == scalar);
    }
    Decoded best, scalar;
    On(Target::Best, [&] { best = DecodeTm(tmFile); });
    On(Target::Scalar, [&] { scalar = DecodeTm(tmFile); });
    // Non-empty events show the out-of-palette beeps were reached, and both targets must raise
    // them alike.
    EXPECT_FALSE(best.events.empty());
    EXPECT_TRUE(best == scalar);
}

TEST(VectorKernels, TheFoldedSearchFindsTheFirstPlaceFromAnyStartInTextsOfAnyLength)
{
    // Texts across the widths the search steps by (16, 32, 64 and two
    // blocks of 64), a needle at every place, found from every start.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // The reference: the first place at or after from where every folded byte matches, or npos
    // when none fits, including when from is past the length minus the needle.
    const auto plainSearch = [&](const std::string& text, std::size_t from, const std::string& needle) {
        for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
            bool same = true;
            for (std::size_t i = 0; i < needle.size() && same; ++i)
                same = fold(text[at + i]) == fold(needle[i]);
            if (same)
                return at;
        }
        return std::string::npos;
    };
    // With decoys, the text is copies of the needle with the second byte
    // changed, which the first look at a few of its bytes lets through.
    for (const bool decoys : {false, true})
        for (const std::string needle : {"q", "Qz", "qzx", "q@[x", "QZX-qzx-QZX-qzx-QZX-qzx"}) {
            for (std::size_t length : {0, 15, 63, 64, 127, 128, 129, 200, 300}) {
                // The needle goes every 7 places and searches start every 13, so starts before, at
                // and after it are tried: qzx at 7 of 15 gives 7 from 0 and npos from 13.
                for (std::size_t place = 0; place + needle.size() <= length; place += 7) {
                    std::string text(length, 'a');
                    for (std::size_t i = 0; i < length; i += 5)
                        text[i] = '`';  // one below 'a', so that folding by OR alone would take it
                    for (std::size_t i = 0; decoys && needle.size() > 1 && i + needle.size() <= length;
                         i += needle.size()) {
                        // Each decoy is the needle with its second byte changed to '#', so it can
                        // never match in full.
                        text.replace(i, needle.size(), needle);
                        text[i + 1] = '#';
                    }
                    // The needle is written last, over any decoy or backtick at its place.
                    text.replace(place, needle.size(), needle);
                    for (const Target target : kTargets)
                        On(target, [&] {
                            for (std::size_t from = 0; from <= length; from += 13)
                                ASSERT_EQ(FindFolded(text, from, needle), plainSearch(text, from, needle))
                                    << needle << " at " << place << " of " << length << " from " << from << " on the "
                                    << Name(target) << (decoys ? " among decoys" : "");
                        });
                }
            }
        }
}

TEST(VectorKernels, AFolderPathEndsAtTheNamesLastSeparatorWhereverTheNameLies)
{
    // Names of every length up to past two vectors, separators of both
    // kinds at every place or none, and names right at the block's start,
    // where no vector fits before them.
    TXArc archive;
    std::vector<std::int32_t> expected;
    // Names of 0 to 70 bytes, one separator at every third place, backslash at even places and
    // slash at odd ones; separator equal to length means none.
    for (std::size_t length = 0; length <= 70; ++length)
        for (std::size_t separator = 0; separator <= length; separator += 3) {
            std::string name(length, 'n');
            if (separator < length)
                name[separator] = separator % 2 == 0 ? '\\' : '/';
            // Length 7 with separator 3 gives nnn/nnx, expected 3; with no separator the expected
            // length is -1.
            if (length > 4 && separator + 2 < length)
                name[length - 1] = 'x';
            AppendEntry(archive, name, 1, 0);
            expected.push_back(separator < length ? static_cast<std::int32_t>(separator) : -1);
        }
    for (const Target target : kTargets)
        On(target, [&] {
            // Every slot starts at -2 so a slot left unwritten shows.
            std::vector<std::int32_t> lengths(expected.size(), -2);
            FindFolderPathLengths(archive, 0, expected.size(), lengths.data());
            EXPECT_EQ(lengths, expected) << Name(target);
            // Starting at entry 100 fills tail from tail[0], one slot per entry up to the end; the
            // extra last slot must stay -2.
            std::vector<std::int32_t> tail(expected.size() - 100 + 1, -2);
            FindFolderPathLengths(archive, 100, expected.size(), tail.data());
            EXPECT_EQ(std::vector<std::int32_t>(tail.begin(), tail.end() - 1),
                      std::vector<std::int32_t>(expected.begin() + 100, expected.end()))
                << Name(target);
            EXPECT_EQ(tail.back(), -2) << "only the entries asked for are written";
        });
}

}  // namespace
}  // namespace morvek
