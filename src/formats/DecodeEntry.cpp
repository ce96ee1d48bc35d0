/*
 * Three entry points drive the EntryFormats table: one parses, describes and optionally draws an
 * entry; one walks its pictures; one draws a scaled thumbnail. Each looks up the format by kind
 * and parses before drawing, so the reader's notices always come ahead of the drawing's.
 */
#include "DecodeEntry.h"

#include <utility>

#include "imaging/Thumbnail.h"

namespace morvek {

DecodedEntry DecodeEntry(EntryKind kind, ByteView bytes, const DecodeRequest& request)
{
    const EntryFormat& format = FormatOf(kind);
    DecodedEntry decoded;
    // The record is parsed first because describe, pictureCount and draw all read it.
    decoded.parsed = format.read(bytes, decoded.notices);
    decoded.text = format.describe(decoded.parsed, request);
    decoded.pictureCount = format.pictureCount(decoded.parsed);
    if (request.drawPicture && format.HoldsPictures()) {
        decoded.picture = format.draw(decoded.parsed, request.choice);
        // exchange moves the drawing's notices after the reader's and leaves the picture's own
        // notices empty, so none are reported twice.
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
        // The exchange empties readerReports at the first picture, so they join only that
        // picture's notices, ahead of its own; if pictures were handed over, the final return is
        // empty.
        Notices told = std::exchange(readerReports, {});
        told.Append(std::move(picture.notices));
        picture.notices = std::move(told);
        return take(number, std::move(picture));
    });
    return readerReports;
}

EntryPicture DrawThumbnail(EntryKind kind, ByteView bytes, std::int32_t side)
{
    const EntryFormat& format = FormatOf(kind);
    EntryPicture thumbnail;
    // A kind without pictures is not parsed at all, so the result carries no notices.
    if (!format.HoldsPictures())
        return thumbnail;
    const ParsedEntry parsed = format.read(bytes, thumbnail.notices);
    EntryPicture drawn = format.drawAtLeast(parsed, side);
    thumbnail.notices.Append(std::move(drawn.notices));
    thumbnail.problem = std::move(drawn.problem);
    thumbnail.imageName = std::move(drawn.imageName);
    // Width and height are then taken from the scaled bitmap, not from the drawn one.
    if (drawn.bitmap)
        thumbnail.bitmap = ScaledToFit(*drawn.bitmap, side);
    if (thumbnail.bitmap) {
        thumbnail.width = thumbnail.bitmap->Width();
        thumbnail.height = thumbnail.bitmap->Height();
    }
    return thumbnail;
}

}  // namespace morvek
