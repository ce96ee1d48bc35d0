#include "EntryPreviews.h"

#include "_MyFunc/UserEvents.h"
#include "formats/cir/CirText.h"
#include "formats/tm/TmPicture.h"
#include "formats/xarc/Extract.h"
#include "formats/xmg/XmgBitmap.h"

namespace morvek::app {

bool XmgPreview::Read(const std::string& archivePath, std::int32_t index, const TXArc& archive)
{
    TMemoryStream stream;
    if (!ExtractForPreview(archivePath, index, archive, stream))
        return false;
    ClearXMG(CurrentXMG);
    ReadXMG(stream.Remaining(), CurrentXMG);
    return true;
}

std::string XmgPreview::HeaderText() const
{
    return XMGHeaderText(CurrentXMG);
}

std::unique_ptr<Bitmap> XmgPreview::Picture() const
{
    return XmgPreviewBitmap(CurrentXMG);
}

bool TmPreview::Read(const std::string& archivePath, std::int32_t index, const TXArc& archive)
{
    TMemoryStream stream;
    if (!ExtractForPreview(archivePath, index, archive, stream))
        return false;
    ClearTM(CurrentTM);
    ReadTM(stream.Remaining(), CurrentTM);
    return true;
}

std::string TmPreview::HeaderText() const
{
    return TMHeaderText(CurrentTM);
}

std::unique_ptr<Bitmap> TmPreview::Picture(std::int32_t imageNumber, bool withMipmaps)
{
    return TmPreviewBitmap(CurrentTM, imageNumber, withMipmaps, TMImageName);
}

std::string TmPreview::ChunksText() const
{
    return TMInfoText(CurrentTM);
}

void CirPreview::Read(const std::string& archivePath, std::int32_t index, const TXArc& archive)
{
    TMemoryStream stream;
    if (ExtractForPreview(archivePath, index, archive, stream))
        ReadCirFile(stream.Remaining(), CurrentCir);
}

std::string CirPreview::DisplayText() const
{
    return CirDisplayText(CurrentCir);
}

std::string CirPreview::BoneRowsText() const
{
    const std::int32_t level = IsKeyDown(Key::Shift) ? 2 : IsKeyDown(Key::Control) ? 0 : 1;
    return CirSummaryText(CurrentCir, level);
}

}  // namespace morvek::app
