/*
 * Tests DecodeEntry, which takes an entry kind, its bytes and a DecodeRequest, and returns a
 * DecodedEntry: the parsed record in a variant, a text form, a drawn picture, a picture count and
 * notices. The fixture presents each decode's notices into RecordingEvents, so tests can check
 * what a caller would be told. Expected values come from the per-format readers and text functions
 * themselves, so the tests pin down how DecodeEntry chooses between them. The last tests use the
 * EntryFormat table directly: read once, draw by number, walk every picture, and pick a kind from
 * an entry's name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/CirBuilder.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"
#include "support/RecordingEvents.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using testing::RecordingEvents;

// One fill colour shared by every test card and XMG encoding here, so the decoded pictures and the
// expected ones are built from the same inputs.
constexpr std::uint8_t kFill[3] = {5, 60, 200};

// The size checks short-circuit, so std::equal runs only on bitmaps of the same width and height.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bytes(), a.Bytes() + a.ByteCount(), b.Bytes());
}

// A texture whose numbered images are "bark" (16 x 8) and "leaf" (4 x 4),
// with a chunk of another kind, which beeps when read.
std::string Texture()
{
    TmFileSpec tm;
    TmChunkSpec other;
    other.type = 9;
    // The other chunk sits between the two images, so image numbering has to skip it: number 1
    // draws "bark" and number 2 draws "leaf", with a picture count of 2.
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(16, 8, kFill)), other,
                 EncodeTmImage("leaf", TestCard(4, 4, kFill))};
    return BuildTm(tm);
}

std::string Mesh()
{
    CirFixture cir;
    cir.materials = {{"hull", "hull.tm", 2}};
    cir.bones = {{0x3F800000u, 0, 0, 0xFFFFFFFFu}};
    cir.meshes = {{0, {{0, 1}, {2, 1}}, 1}};
    return BuildCir(cir);
}

// Only the choice is set; drawPicture, chunkList and boneLevel keep their defaults.
DecodeRequest DrawImage(std::int32_t number, bool withMipmaps)
{
    DecodeRequest request;
    request.choice = {number, withMipmaps};
    return request;
}

class DecodeEntryTest : public ::testing::Test {
protected:
    // Notices are presented straight after decoding, so by the time a test checks events they hold
    // everything this decode reported, in order.
    DecodedEntry Decode(EntryKind kind, const std::string& bytes, const DecodeRequest& request = {})
    {
        DecodedEntry decoded = DecodeEntry(kind, AsBytes(bytes), request);
        Present(decoded.notices);
        return decoded;
    }

    // Holds each presented notice as a string, such as "beep" or "message: ...".
    RecordingEvents events;
};

TEST_F(DecodeEntryTest, AnXmgGivesItsHeaderTextPictureAndRecord)
{
    const std::string bytes = EncodeXmg(TestCard(10, 6, kFill), kFill);
    // The expected record is read again with ReadXMG, and the decoded text and pixels must match
    // what XMGHeaderText and XMGToBitmap give for it.
    const DecodedEntry decoded = Decode(EntryKind::Xmg, bytes);
    TXMGFile expected;
    ReadXMG(AsBytes(bytes), expected, PresentAfterCall{});
    EXPECT_EQ(decoded.text, XMGHeaderText(expected));
    ASSERT_NE(decoded.picture.bitmap, nullptr);
    EXPECT_TRUE(SamePixels(*decoded.picture.bitmap, *XMGToBitmap(expected, PresentAfterCall{})));
    EXPECT_EQ(decoded.picture.width, 10);
    EXPECT_EQ(decoded.picture.height, 6);
    EXPECT_EQ(decoded.pictureCount, 1);
    const TXMGFile& xmg = std::get<TXMGFile>(decoded.parsed);
    EXPECT_EQ(xmg.Width, 10);
    EXPECT_EQ(xmg.Tiles.size(), expected.Tiles.size());
    // A well-formed XMG reports nothing.
    EXPECT_TRUE(events.events.empty());
}

TEST_F(DecodeEntryTest, EachKindParsesIntoItsOwnRecord)
{
    EXPECT_TRUE(std::holds_alternative<TXMGFile>(Decode(EntryKind::Xmg, XmgHeader({})).parsed));
    EXPECT_TRUE(std::holds_alternative<TTMFile>(Decode(EntryKind::Tm, Texture()).parsed));
    EXPECT_EQ(std::get<TCirFile>(Decode(EntryKind::Cir, Mesh()).parsed).MatLib.Materials.size(), 1u);
    // The Other kind leaves the variant empty even when the bytes are a valid CIR.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Decode(EntryKind::Other, Mesh()).parsed));
}

TEST_F(DecodeEntryTest, ATextureDrawsTheChosenImageAfterTheReadersReports)
{
    // Number 2 picks "leaf" because the type-9 chunk is not counted among the images.
    const DecodedEntry decoded = Decode(EntryKind::Tm, Texture(), DrawImage(2, false));
    EXPECT_EQ(decoded.text, TMHeaderText(std::get<TTMFile>(decoded.parsed)));
    EXPECT_EQ(decoded.pictureCount, 2);
    EXPECT_EQ(decoded.picture.imageName, "leaf");
    EXPECT_EQ(decoded.picture.width, 4);
    EXPECT_EQ(decoded.picture.height, 4);
    EXPECT_EQ(events.events, std::vector<std::string>{"beep"});

    events.events.clear();
    // A TM whose identifier is wrong and which holds no chunks: the reader's two messages come
    // first, then the beep, and there is nothing to draw.
    const DecodedEntry none = Decode(EntryKind::Tm, BuildTm({"BIFX", 3, 0, 0, {}, {}}), DrawImage(1, true));
    EXPECT_EQ(none.picture.bitmap, nullptr);
    EXPECT_EQ(none.picture.imageName, "");
    EXPECT_EQ(none.pictureCount, 0);
    EXPECT_EQ(events.events, (std::vector<std::string>{"message: Error. Wrong identifer : 'BIFX' .",
                                                       "message: Error. BitMap = 0.", "beep"}));
}

TEST_F(DecodeEntryTest, TheRequestChoosesTheTextAndWhetherToDraw)
{
    DecodeRequest request;
    request.drawPicture = false;
    request.chunkList = true;
    // With chunkList set, a TM gives TMInfoText instead of its header text, and drawPicture false
    // leaves the bitmap null.
    const DecodedEntry chunks = Decode(EntryKind::Tm, Texture(), request);
    EXPECT_EQ(chunks.text, TMInfoText(std::get<TTMFile>(chunks.parsed)));
    EXPECT_EQ(chunks.picture.bitmap, nullptr);

    const DecodedEntry display = Decode(EntryKind::Cir, Mesh(), request);
    EXPECT_EQ(display.text, CirDisplayText(std::get<TCirFile>(display.parsed)));
    request.boneLevel = 2;
    // A non-zero boneLevel switches CIR text from CirDisplayText to CirSummaryText at that level.
    const DecodedEntry hexRows = Decode(EntryKind::Cir, Mesh(), request);
    EXPECT_EQ(hexRows.text, CirSummaryText(std::get<TCirFile>(hexRows.parsed), 2));

    events.events.clear();
    // A header-only XMG with drawing turned off: no bitmap is made and nothing is reported.
    const DecodedEntry empty = Decode(EntryKind::Xmg, XmgHeader({}), request);
    EXPECT_EQ(empty.picture.bitmap, nullptr);
    EXPECT_TRUE(events.events.empty()) << "nothing drawn, nothing reported";
}

TEST_F(DecodeEntryTest, KindsWithoutAPictureDrawNothingAndSayNothing)
{
    const DecodedEntry mesh = Decode(EntryKind::Cir, Mesh());
    EXPECT_EQ(mesh.picture.bitmap, nullptr);
    EXPECT_EQ(mesh.pictureCount, 0);
    const DecodedEntry other = Decode(EntryKind::Other, "anything");
    EXPECT_EQ(other.text, "");
    EXPECT_EQ(other.picture.bitmap, nullptr);
    EXPECT_TRUE(events.events.empty());
}

TEST_F(DecodeEntryTest, ATextureParsedOnceDrawsEachNumberedImage)
{
    const EntryFormat& texture = FormatOf(EntryKind::Tm);
    Notices told;
    // The read is done once into a ParsedEntry, and every draw below works from it; the notices
    // are held in told until the end.
    const ParsedEntry parsed = texture.read(AsBytes(Texture()), told);
    std::vector<std::string> names;
    for (std::int32_t number = 1; number <= texture.pictureCount(parsed); ++number)
        names.push_back(texture.draw(parsed, {number, true}).imageName);
    // Numbers run from 1 to pictureCount inclusive and give the images in chunk order.
    EXPECT_EQ(names, (std::vector<std::string>{"bark", "leaf"}));
    std::vector<std::string> walked;
    // forEachPicture must visit the same images in the same order as drawing them by number; the
    // callback returns true on each visit.
    texture.forEachPicture(parsed, true, [&](std::int32_t, EntryPicture picture) {
        walked.push_back(picture.imageName);
        return true;
    });
    EXPECT_EQ(walked, names);
    Present(told);
    // A single beep shows that neither draw nor forEachPicture read the bytes again.
    EXPECT_EQ(events.events, std::vector<std::string>{"beep"}) << "the texture was read once";
}

// The kind goes by the last dot of the entry's last name part, in any case.
TEST(EntryFormats, AnEntrysKindIsItsTypeInAnyLetterCase)
{
    // "pics.xmg\\readme" shows that only the last name part counts, "tm" that a name with no dot
    // is Other, ".tm" that an empty stem still counts, and "a.xmg.bak" that only the last dot
    // counts.
    const struct {
        const char* name;
        EntryKind kind;
    } cases[] = {
        {"sky.xmg", EntryKind::Xmg},     {"PICS\\SKY.XMG", EntryKind::Xmg},
        {"bark.Tm", EntryKind::Tm},      {"ship.cir", EntryKind::Cir},
        {"notes.txt", EntryKind::Other}, {"pics.xmg\\readme", EntryKind::Other},
        {"tm", EntryKind::Other},        {".tm", EntryKind::Tm},
        {"a.xmg.bak", EntryKind::Other},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(KindOfEntry(name), kind) << name;
        // FormatOfEntry must give the same format as FormatOf applied to the kind KindOfEntry
        // finds.
        EXPECT_EQ(FormatOfEntry(name).kind, FormatOf(kind).kind) << name;
    }
}

}  // namespace
}  // namespace morvek
