/*
 * Records the entry, kind and image choice behind the picture on screen, and on demand extracts
 * and decodes that entry again, presenting the extraction and decode notices along the way.
 */
#include "ShownPicture.h"

#include "_MyFunc/UserEvents.h"
#include "formats/DecodeEntry.h"
#include "formats/xarc/Extract.h"

namespace morvek::app {

void ShownPicture::Shown(std::int32_t entry, EntryKind kind, std::int32_t imageNumber, bool withMipmaps,
                         std::optional<std::string> proposedName)
{
    // Marks the preview begun by PreviewStarts as shown, and the fields below now describe what is
    // on screen.
    lastPreviewShown_ = true;
    entry_ = entry;
    kind_ = kind;
    imageNumber_ = imageNumber;
    withMipmaps_ = withMipmaps;
    proposedName_ = std::move(proposedName);
}

std::unique_ptr<Bitmap> ShownPicture::DecodeAgain(const std::string& archivePath, const TXArc& archive) const
{
    // Kinds that hold no pictures give nothing without touching the archive.
    if (!FormatOf(kind_).HoldsPictures())
        return nullptr;
    TMemoryStream bytes;
    Notices told;
    const bool read = ExtractForPreview(archivePath, entry_, archive, bytes, told);
    // Notices are presented even when extraction fails, before returning none.
    Present(told);
    if (!read)
        return nullptr;
    DecodeRequest request;
    // Decodes with the image number and mipmap choice used when shown, so a texture gives back the
    // same image.
    request.choice = {imageNumber_, withMipmaps_};
    DecodedEntry decoded = DecodeEntry(kind_, bytes.Remaining(), request);
    Present(decoded.notices);
    return std::move(decoded.picture.bitmap);
}

}  // namespace morvek::app
