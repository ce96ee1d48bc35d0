#include "DecodeEntry.h"

#include "_MyFunc/UserEvents.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"

namespace morvek {

namespace {

// An XMG's picture when both sides are positive, else reported.
std::unique_ptr<Bitmap> XmgPreviewBitmap(const TXMGFile& xmg)
{
    if (xmg.Width > 0 && xmg.Height > 0)
        return XMGToBitmap(xmg);
    ShowMessage("Error. Size of file = 0.");
    Beep();
    return nullptr;
}

// A TM's chosen image; `imageName` becomes its chunk's name, or empty when
// none could be drawn (reported).
std::unique_ptr<Bitmap> TmPreviewBitmap(const TTMFile& tm, std::int32_t imageNumber, bool withMipmaps,
                                        std::string& imageName)
{
    TmChoice choice;
    std::unique_ptr<Bitmap> bitmap = TMToBitmap(tm, imageNumber, withMipmaps, choice);
    if (!bitmap) {
        imageName.clear();
        ShowMessage("Error. BitMap = 0.");
        Beep();
        return nullptr;
    }
    imageName = tm.Chunks[static_cast<std::size_t>(choice.ImageIndex)].Body.Name;
    return bitmap;
}

}  // namespace

DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request, ParsedRecords records)
{
    DecodedEntry decoded;
    switch (kind) {
    case EntryKind::Xmg:
        ClearXMG(records.xmg);
        ReadXMG(bytes, records.xmg);
        decoded.text = XMGHeaderText(records.xmg);
        decoded.pictureCount = 1;
        break;
    case EntryKind::Tm:
        ClearTM(records.tm);
        ReadTM(bytes, records.tm);
        decoded.text = request.chunkList ? TMInfoText(records.tm) : TMHeaderText(records.tm);
        decoded.pictureCount = records.tm.ImageCount;
        break;
    case EntryKind::Cir:
        ReadCirFile(bytes, records.cir);
        decoded.text =
            request.boneLevel ? CirSummaryText(records.cir, *request.boneLevel) : CirDisplayText(records.cir);
        break;
    case EntryKind::Other:
        break;
    }
    if (request.drawPicture)
        decoded.picture = DrawEntryPicture(kind, records, request.choice);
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
    if (kind == EntryKind::Xmg)
        picture.bitmap = XmgPreviewBitmap(records.xmg);
    else if (kind == EntryKind::Tm)
        picture.bitmap = TmPreviewBitmap(records.tm, choice.imageNumber, choice.withMipmaps, picture.imageName);
    if (picture.bitmap) {
        picture.width = picture.bitmap->Width();
        picture.height = picture.bitmap->Height();
    }
    return picture;
}

}  // namespace morvek
