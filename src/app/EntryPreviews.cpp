/*
 * Extracts an archive entry into a fresh memory stream and parses it into the record each preview
 * keeps. Header text, pictures and chunk or summary texts are then built from that record. A
 * record is cleared and refilled only once extraction succeeds. CirPreview also pages its display
 * text: DisplayText starts a pager over CurrentCir, MoreText continues it, and the pager is
 * dropped on a new read or when a page meets a zero byte.
 */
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
    // Cleared first so that no field of the previously read entry survives into the new record.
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

namespace {

constexpr std::size_t kFirstLines = 2000;
constexpr std::size_t kMoreLines = 500;

}  // namespace

void CirPreview::Read(const std::string& archivePath, std::int32_t index, const TXArc& archive)
{
    TMemoryStream stream;
    if (ExtractForPreview(archivePath, index, archive, stream)) {
        // The pager reads from CurrentCir, so it is dropped before the record is overwritten; a
        // failed extraction keeps both.
        pages_.reset();
        ReadCirFile(stream.Remaining(), CurrentCir);
    }
}

std::string CirPreview::DisplayText()
{
    pages_.emplace(CurrentCir, std::nullopt);
    return Page(kFirstLines);
}

std::string CirPreview::MoreText()
{
    return HasMore() ? Page(kMoreLines) : std::string();
}

std::string CirPreview::Page(std::size_t lines)
{
    std::string page = pages_->Next(lines);
    // A zero byte inside the page makes the shown text shorter, and dropping the pager then ends
    // paging: a 100-byte page with a zero at byte 40 shows 40 bytes, HasMore turns false and
    // MoreText gives empty.
    if (ShownText(page).size() < page.size())
        pages_.reset();
    return page;
}

std::string CirPreview::BoneRowsText() const
{
    // Shift wins over Control: both held give level 2, Control alone 0, neither 1.
    const std::int32_t level = IsKeyDown(Key::Shift) ? 2 : IsKeyDown(Key::Control) ? 0 : 1;
    return CirSummaryText(CurrentCir, level);
}

}  // namespace morvek::app
