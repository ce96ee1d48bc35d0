/*
 * Records which entry, kind, image number and mipmap choice the window last drew, so that the
 * picture can be decoded again later without the window's own records. DecodeAgain extracts and
 * decodes into fresh preview objects. It returns none for other kinds or when extraction fails.
 */
#include "ShownPicture.h"

#include "EntryPreviews.h"

namespace morvek::app {

void ShownPicture::Shown(std::int32_t entry, EntryKind kind, std::int32_t imageNumber, bool withMipmaps,
                         std::optional<std::string> proposedName)
{
    lastPreviewShown_ = true;
    entry_ = entry;
    kind_ = kind;
    imageNumber_ = imageNumber;
    withMipmaps_ = withMipmaps;
    proposedName_ = std::move(proposedName);
}

std::unique_ptr<Bitmap> ShownPicture::DecodeAgain(const std::string& archivePath, const TXArc& archive) const
{
    if (kind_ == EntryKind::Xmg) {
        XmgPreview xmg;
        return xmg.Read(archivePath, entry_, archive) ? xmg.Picture() : nullptr;
    }
    if (kind_ == EntryKind::Tm) {
        TmPreview tm;
        return tm.Read(archivePath, entry_, archive) ? tm.Picture(imageNumber_, withMipmaps_) : nullptr;
    }
    return nullptr;
}

}  // namespace morvek::app
