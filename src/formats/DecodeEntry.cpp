#include "DecodeEntry.h"

#include <utility>

namespace morvek {

DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request)
{
    const EntryFormat& format = FormatOf(kind);
    DecodedEntry decoded;
    decoded.parsed = format.read(bytes, decoded.notices);
    decoded.text = format.describe(decoded.parsed, request);
    decoded.pictureCount = format.pictureCount(decoded.parsed);
    if (request.drawPicture && format.HoldsPictures()) {
        decoded.picture = format.draw(decoded.parsed, request.choice);
        decoded.notices.Append(std::exchange(decoded.picture.notices, {}));
    }
    return decoded;
}

Notices ForEachPictureOfEntry(EntryKind kind, ByteView bytes, bool withMipmaps, const PictureTaker& take)
{
    const EntryFormat& format = FormatOf(kind);
    Notices readerReports;
    const ParsedEntry parsed = format.read(bytes, readerReports);
    if (!format.HoldsPictures())
        return readerReports;
    format.forEachPicture(parsed, withMipmaps, [&](std::int32_t number, EntryPicture picture) {
        Notices told = std::exchange(readerReports, {});
        told.Append(std::move(picture.notices));
        picture.notices = std::move(told);
        return take(number, std::move(picture));
    });
    return readerReports;
}

}  // namespace morvek
