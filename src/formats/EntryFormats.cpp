/*
 * Builds the constant table of entry formats, one record per EntryKind in that order, holding
 * function pointers for each kind's parsing, description, drawing, import and save-name behaviour.
 * Lookups index the table either by kind or by the ParsedEntry variant's index, and static_asserts
 * check that the table order, EntryKind and the variant's alternatives agree. The per-kind
 * functions in the xmg, tm and cir namespaces take the whole variant and extract their own
 * alternative with std::get. std::get throws bad_variant_access if a function is handed another
 * kind's record.
 */
#include "EntryFormats.h"

#include <array>

#include "PictureFacts.h"
#include "_MyFunc/TextCompare.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmEncode.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/XArc.h"
#include "formats/xmg/XmgBitmap.h"
#include "formats/xmg/XmgEncode.h"

namespace morvek {

namespace {

// The drawn size, or why a picture of this size cannot be drawn.
void NoteSize(EntryPicture& picture, std::int64_t width, std::int64_t height)
{
    // A drawn bitmap gives the size. Without one, a positive size that Bitmap cannot provide gets
    // explanatory problem text. A zero or negative size leaves problem empty, since the drawing's
    // own notice reports that case.
    if (picture.bitmap) {
        picture.width = picture.bitmap->Width();
        picture.height = picture.bitmap->Height();
    } else if (width > 0 && height > 0 && !Bitmap::CanProvide(width, height)) {
        picture.problem = Bitmap::LimitText(width, height);
    }
}

// Used by both CIR and Other, so neither counts any pictures.
std::int32_t NoPictures(const ParsedEntry&)
{
    return 0;
}

// Parses into a fresh record of the kind `read` fills.
template <class Record, auto read> ParsedEntry ReadRecord(ByteView bytes, Notices& notices)
{
    // Adapts a reader that fills a record by reference to the table's read signature; the returned
    // ParsedEntry holds that record's alternative.
    Record record;
    read(bytes, record, notices);
    return record;
}

// The entry's name without its "Type" part.
std::string WithoutType(std::string_view name)
{
    // Drops as many trailing characters as EntryType returns. For example, if EntryType gives
    // ".xmg" for "sky.xmg", the result is "sky".
    return std::string(name.substr(0, name.size() - EntryType(name).size()));
}

namespace xmg {

std::string Describe(const ParsedEntry& parsed, const DecodeRequest&)
{
    return XMGHeaderText(std::get<TXMGFile>(parsed));
}

std::int32_t PictureCount(const ParsedEntry&)
{
    // An XMG counts one picture even when its size is zero and Draw only reports an error.
    return 1;
}

// The picture when both sides are positive, else told.
EntryPicture Draw(const ParsedEntry& parsed, const PictureChoice&)
{
    const TXMGFile& xmg = std::get<TXMGFile>(parsed);
    EntryPicture picture;
    // A zero or negative side skips conversion and reports the error with a beep instead.
    if (xmg.Width > 0 && xmg.Height > 0) {
        picture.bitmap = XMGToBitmap(xmg, picture.notices);
    } else {
        picture.notices.Message("Error. Size of file = 0.");
        picture.notices.Beep();
    }
    NoteSize(picture, xmg.Width, xmg.Height);
    return picture;
}

// The side is ignored because an XMG has no smaller level; the full picture is drawn and
// DrawThumbnail scales it afterwards.
EntryPicture DrawAtLeast(const ParsedEntry& parsed, std::int32_t)
{
    return Draw(parsed, {});
}

void ForEachPicture(const ParsedEntry& parsed, bool withMipmaps, const PictureTaker& take)
{
    // The single picture is number 1, and take's answer is irrelevant because there is no second
    // picture.
    take(1, Draw(parsed, {1, withMipmaps}));
}

std::string Facts(const ParsedEntry& parsed, const EntryPicture&)
{
    return XmgPictureFacts(std::get<TXMGFile>(parsed));
}

// Only the header is read again: the picture keeps the entry's header
// fields and gets tiles of its own.
Result<std::string> Import(ByteView entryBytes, const Bitmap& picture, const ImportSettings& settings, Notices& notices)
{
    TXMGFile xmg;
    // Only up to the first 28 bytes are parsed, fewer for a shorter entry; the reader's notices go
    // to the caller's list.
    ReadXMG(entryBytes.first(std::min<std::size_t>(entryBytes.size(), 28)), xmg, notices);
    return EncodeXmg(picture, HeaderOf(xmg), settings.lossy ? XmgEncoding::Lossy : XmgEncoding::Lossless);
}

std::string ProposedSaveName(std::string_view entryName, const ParsedEntry&, std::string_view, std::int32_t)
{
    return WithoutType(entryName);
}

}  // namespace xmg

namespace tm {

std::string Describe(const ParsedEntry& parsed, const DecodeRequest& request)
{
    const TTMFile& tm = std::get<TTMFile>(parsed);
    // chunkList swaps the header text for the chunk list that the detail click also shows.
    return request.chunkList ? TMInfoText(tm) : TMHeaderText(tm);
}

std::int32_t PictureCount(const ParsedEntry& parsed)
{
    return std::get<TTMFile>(parsed).ImageCount;
}

// The image of records already chosen, told when it cannot be drawn.
EntryPicture DrawImage(const TTMFile& tm, TmChoice choice, bool withMipmaps)
{
    EntryPicture picture;
    picture.bitmap = TMToBitmap(tm, choice, withMipmaps, picture.notices);
    if (picture.bitmap) {
        // ImageIndex names the chunk whose name is recorded for Facts and the save name.
        picture.imageName = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)].Body.Name;
    } else {
        picture.notices.Message("Error. BitMap = 0.");
        picture.notices.Beep();
    }
    // The chosen records' size is passed rather than the bitmap's, so an image too large for a
    // bitmap still gets problem text.
    NoteSize(picture, choice.Width, choice.Height);
    return picture;
}

EntryPicture Draw(const ParsedEntry& parsed, const PictureChoice& choice)
{
    const TTMFile& tm = std::get<TTMFile>(parsed);
    return DrawImage(tm, ChooseTmChunks(tm, choice.imageNumber), choice.withMipmaps);
}

// Image 1 at its smallest level that is large enough: the levels are the
// image already scaled down, so the thumbnail reads the least.
EntryPicture DrawAtLeast(const ParsedEntry& parsed, std::int32_t side)
{
    const TTMFile& tm = std::get<TTMFile>(parsed);
    TmChoice choice = ChooseTmChunks(tm, 1);
    EntryPicture picture;
    // With fewer than two chunks nothing is drawn and the message follows. Unlike DrawImage, no
    // beep is given here. Otherwise SmallestLevelAtLeast picks the level that TMLevelToBitmap
    // decodes.
    if (tm.Chunks.size() >= 2)
        picture.bitmap = TMLevelToBitmap(tm, choice, SmallestLevelAtLeast(tm, choice, side), picture.notices);
    if (picture.bitmap)
        picture.imageName = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)].Body.Name;
    else
        picture.notices.Message("Error. BitMap = 0.");
    NoteSize(picture, choice.Width, choice.Height);
    return picture;
}

// The images are found in one walk over the chunks.
void ForEachPicture(const ParsedEntry& parsed, bool withMipmaps, const PictureTaker& take)
{
    const TTMFile& tm = std::get<TTMFile>(parsed);
    // The images are numbered from 1 as i + 1, and a false answer from take stops the walk before
    // the next image is drawn.
    const std::vector<TmChoice> images = TmNumberedImages(tm);
    for (std::size_t i = 0; i < images.size(); ++i)
        if (!take(static_cast<std::int32_t>(i + 1), DrawImage(tm, images[i], withMipmaps)))
            return;
}

std::string Facts(const ParsedEntry& parsed, const EntryPicture& picture)
{
    return TmPictureFacts(std::get<TTMFile>(parsed), picture.imageName);
}

std::string ChunkList(const ParsedEntry& parsed, std::int32_t)
{
    return TMInfoText(std::get<TTMFile>(parsed));
}

Result<std::string> Import(ByteView entryBytes, const Bitmap& picture, const ImportSettings& settings, Notices& notices)
{
    return ReplaceTmImage(entryBytes, settings.imageNumber, picture, settings.sharedPalette, notices);
}

// The image's own name once the texture has chunks, else the entry's name
// and the image number asked for.
std::string ProposedSaveName(std::string_view entryName, const ParsedEntry& shown, std::string_view imageName,
                             std::int32_t imageNumber)
{
    // With no chunks there is no image name to offer. For example, an entry named "wall" plus a
    // Type part, with image 2, gives "wall2".
    if (!std::get<TTMFile>(shown).Chunks.empty())
        return std::string(imageName);
    return WithoutType(entryName) + std::to_string(imageNumber);
}

}  // namespace tm

namespace cir {

std::string Describe(const ParsedEntry& parsed, const DecodeRequest& request)
{
    // textLater returns before the record is touched. Otherwise the presence of boneLevel chooses
    // the bones summary at that level over the display text.
    if (request.textLater)
        return {};
    const TCirFile& cir = std::get<TCirFile>(parsed);
    return request.boneLevel ? CirSummaryText(cir, *request.boneLevel) : CirDisplayText(cir);
}

std::string BoneRows(const ParsedEntry& parsed, std::int32_t boneLevel)
{
    return CirSummaryText(std::get<TCirFile>(parsed), boneLevel);
}

}  // namespace cir

// The Other kind parses into monostate, so every lookup by variant index lands on its record.
ParsedEntry ReadNothing(ByteView, Notices&)
{
    return std::monostate{};
}

std::string DescribeNothing(const ParsedEntry&, const DecodeRequest&)
{
    return {};
}

// In the order of EntryKind, which is the order of ParsedEntry's
// alternatives.
constexpr std::array<EntryFormat, 4> kFormats{{
    {.kind = EntryKind::Xmg,
     .type = ".xmg",
     .read = ReadRecord<TXMGFile, ReadXMG>,
     .describe = xmg::Describe,
     .pictureCount = xmg::PictureCount,
     .draw = xmg::Draw,
     .drawAtLeast = xmg::DrawAtLeast,
     .forEachPicture = xmg::ForEachPicture,
     .pictureFacts = xmg::Facts,
     .numberedImages = false,
     .detailTitle = {},
     .detailHint = {},
     .detailText = nullptr,
     .importPicture = xmg::Import,
     .sharesPalette = nullptr,
     .proposedSaveName = xmg::ProposedSaveName},
    {.kind = EntryKind::Tm,
     .type = ".tm",
     .read = ReadRecord<TTMFile, ReadTM>,
     .describe = tm::Describe,
     .pictureCount = tm::PictureCount,
     .draw = tm::Draw,
     .drawAtLeast = tm::DrawAtLeast,
     .forEachPicture = tm::ForEachPicture,
     .pictureFacts = tm::Facts,
     .numberedImages = true,
     .detailTitle = "Chunk list",
     .detailHint = "Click for the chunk list",
     .detailText = tm::ChunkList,
     .importPicture = tm::Import,
     .sharesPalette = TmImageSharesPalette,
     .proposedSaveName = tm::ProposedSaveName},
    {.kind = EntryKind::Cir,
     .type = ".cir",
     .read = ReadRecord<TCirFile, ReadCirFile>,
     .describe = cir::Describe,
     .pictureCount = NoPictures,
     .draw = nullptr,
     .drawAtLeast = nullptr,
     .forEachPicture = nullptr,
     .pictureFacts = nullptr,
     .numberedImages = false,
     .detailTitle = "Bone rows",
     .detailHint = "Click for the bone rows",
     .detailText = cir::BoneRows,
     .importPicture = nullptr,
     .sharesPalette = nullptr,
     .proposedSaveName = nullptr},
    {.kind = EntryKind::Other,
     .type = {},
     .read = ReadNothing,
     .describe = DescribeNothing,
     .pictureCount = NoPictures,
     .draw = nullptr,
     .drawAtLeast = nullptr,
     .forEachPicture = nullptr,
     .pictureFacts = nullptr,
     .numberedImages = false,
     .detailTitle = {},
     .detailHint = {},
     .detailText = nullptr,
     .importPicture = nullptr,
     .sharesPalette = nullptr,
     .proposedSaveName = nullptr},
}};

// These checks tie the variant's size and the Tm and Other positions to the table, so FormatOf by
// kind and by parsed record agree.
static_assert(std::variant_size_v<ParsedEntry> == kFormats.size());
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(EntryKind::Tm), ParsedEntry>, TTMFile>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(EntryKind::Other), ParsedEntry>,
                             std::monostate>);

// Checked at compile time: each record's kind must equal its position, which direct indexing by
// kind relies on.
constexpr bool TableFollowsTheKinds()
{
    for (std::size_t i = 0; i < kFormats.size(); ++i)
        if (static_cast<std::size_t>(kFormats[i].kind) != i)
            return false;
    return true;
}
static_assert(TableFollowsTheKinds());

}  // namespace

const EntryFormat& FormatOfEntry(std::string_view fileName)
{
    // Types are compared without regard to ASCII case; Other's empty type is skipped, so it is
    // reached only as the fallback.
    const std::string_view type = EntryType(fileName);
    for (const EntryFormat& format : kFormats)
        if (!format.type.empty() && SameText(type, format.type))
            return format;
    return FormatOf(EntryKind::Other);
}

const EntryFormat& FormatOf(EntryKind kind)
{
    // The enumerator's value is used directly as the index into the table.
    return kFormats[static_cast<std::size_t>(kind)];
}

const EntryFormat& FormatOf(const ParsedEntry& parsed)
{
    // The variant's index matches the table position because the alternatives follow EntryKind's
    // order.
    return kFormats[parsed.index()];
}

}  // namespace morvek
