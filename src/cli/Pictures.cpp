/*
 * Decodes .xmg and .tm entries into bitmaps for the render and convert commands. Also defines the
 * --format option, whose names map to picture formats.
 */
#include "Pictures.h"

#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"

namespace morvek::cli {

std::unique_ptr<Bitmap> EntryPicture(EntryKind kind, ByteView bytes, std::int32_t imageNumber, bool withMipmaps)
{
    if (kind == EntryKind::Xmg) {
        TXMGFile xmg;
        ReadXMG(bytes, xmg);
        return XmgPreviewBitmap(xmg);
    }
    if (kind == EntryKind::Tm) {
        TTMFile tm;
        ReadTM(bytes, tm);
        std::string imageName;
        // imageName is passed to TmPreviewBitmap and not read afterwards.
        return TmPreviewBitmap(tm, imageNumber, withMipmaps, imageName);
    }
    // Any other kind of entry has no picture.
    return nullptr;
}

const std::map<std::string, PictureFormat>& PictureFormatNames()
{
    static const std::map<std::string, PictureFormat> names = {
        {"bmp", PictureFormat::Bmp}, {"jpeg", PictureFormat::Jpeg}, {"jpg", PictureFormat::Jpeg}, {"png", PictureFormat::Png}};
    return names;
}

void AddFormatOption(CLI::App& command, std::optional<PictureFormat>& format, const std::string& help)
{
    // CheckedTransformer maps a name to its PictureFormat, comparing without letter case, and
    // rejects names not in the map. So "JPG" and "jpeg" both give Jpeg.
    command.add_option("--format", format, help)->transform(CLI::CheckedTransformer(PictureFormatNames(), CLI::ignore_case));
}

}  // namespace morvek::cli
