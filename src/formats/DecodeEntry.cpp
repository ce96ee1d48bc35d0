#include "DecodeEntry.h"

#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"

namespace morvek {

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
