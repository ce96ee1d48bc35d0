#include "DecodeEntry.h"

#include <utility>

#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"

namespace morvek {

namespace {

// An XMG's picture when both sides are positive, else told.
std::unique_ptr<Bitmap> XmgPreviewBitmap(const TXMGFile& xmg, Notices& notices)
{
    if (xmg.Width > 0 && xmg.Height > 0)
        return XMGToBitmap(xmg, notices);
    notices.Message("Error. Size of file = 0.");
    notices.Beep();
    return nullptr;
}

// The drawn size, or why a picture of this size cannot be drawn.
void NoteSize(EntryPicture& picture, std::int64_t width, std::int64_t height)
{
    if (picture.bitmap) {
        picture.width = picture.bitmap->Width();
        picture.height = picture.bitmap->Height();
    } else if (width > 0 && height > 0 && !Bitmap::CanProvide(width, height)) {
        picture.problem = Bitmap::LimitText(width, height);
    }
}

// The image of records already chosen, told when it cannot be drawn.
EntryPicture DrawTmImage(const TTMFile& tm, TmChoice choice, bool withMipmaps)
{
    EntryPicture picture;
    picture.bitmap = TMToBitmap(tm, choice, withMipmaps, picture.notices);
    if (picture.bitmap) {
        picture.imageName = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)].Body.Name;
    } else {
        picture.notices.Message("Error. BitMap = 0.");
        picture.notices.Beep();
    }
    NoteSize(picture, choice.Width, choice.Height);
    return picture;
}

}  // namespace

DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request, ParsedRecords records)
{
    DecodedEntry decoded;
    switch (kind) {
    case EntryKind::Xmg:
        ClearXMG(records.xmg);
        ReadXMG(bytes, records.xmg, decoded.notices);
        decoded.text = XMGHeaderText(records.xmg);
        decoded.pictureCount = 1;
        break;
    case EntryKind::Tm:
        ClearTM(records.tm);
        ReadTM(bytes, records.tm, decoded.notices);
        decoded.text = request.chunkList ? TMInfoText(records.tm) : TMHeaderText(records.tm);
        decoded.pictureCount = records.tm.ImageCount;
        break;
    case EntryKind::Cir:
        ReadCirFile(bytes, records.cir, decoded.notices);
        if (!request.textLater)
            decoded.text =
                request.boneLevel ? CirSummaryText(records.cir, *request.boneLevel) : CirDisplayText(records.cir);
        break;
    case EntryKind::Other:
        break;
    }
    if (request.drawPicture) {
        decoded.picture = DrawEntryPicture(kind, records, request.choice);
        decoded.notices.Append(std::exchange(decoded.picture.notices, {}));
    }
    return decoded;
}

DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request)
{
    TXMGFile xmg;
    TTMFile tm;
    TCirFile cir;
    return DecodeEntry(kind, bytes, request, {xmg, tm, cir});
}

EntryPicture DrawEntryPicture(EntryKind kind, const ParsedRecords& records, const PictureChoice& choice)
{
    EntryPicture picture;
    if (kind == EntryKind::Xmg) {
        picture.bitmap = XmgPreviewBitmap(records.xmg, picture.notices);
        NoteSize(picture, records.xmg.Width, records.xmg.Height);
    } else if (kind == EntryKind::Tm) {
        picture = DrawTmImage(records.tm, ChooseTmChunks(records.tm, choice.imageNumber), choice.withMipmaps);
    }
    return picture;
}

void ForEachEntryPicture(EntryKind kind, const ParsedRecords& records, bool withMipmaps,
                         const std::function<bool(std::int32_t number, EntryPicture picture)>& take)
{
    if (kind == EntryKind::Xmg) {
        take(1, DrawEntryPicture(kind, records, {1, withMipmaps}));
        return;
    }
    if (kind != EntryKind::Tm)
        return;
    const std::vector<TmChoice> images = TmNumberedImages(records.tm);
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!take(static_cast<std::int32_t>(i + 1), DrawTmImage(records.tm, images[i], withMipmaps)))
            return;
    }
}

Notices ForEachPictureOfEntry(EntryKind kind, ByteView bytes, bool withMipmaps,
                              const std::function<bool(std::int32_t number, EntryPicture picture)>& take)
{
    TXMGFile xmg;
    TTMFile tm;
    TCirFile cir;
    const ParsedRecords records{xmg, tm, cir};
    DecodeRequest readOnly;
    readOnly.drawPicture = false;
    Notices readerReports = DecodeEntry(kind, bytes, readOnly, records).notices;
    ForEachEntryPicture(kind, records, withMipmaps, [&](std::int32_t number, EntryPicture picture) {
        Notices told = std::exchange(readerReports, {});
        told.Append(std::move(picture.notices));
        picture.notices = std::move(told);
        return take(number, std::move(picture));
    });
    return readerReports;
}

}  // namespace morvek
