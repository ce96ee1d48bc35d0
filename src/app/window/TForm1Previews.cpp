/*
 * Turns the list's current row into a preview. ListView1Change records the row it worked on, finds
 * the entry to show in the archive source_ points to, and hands it to the branch for its kind.
 * Each branch reads through previews_, which decodes and can report that a newer selection
 * superseded the read; then the branch and the handler stop without touching the controls. Picture
 * branches set the picture control and record it in shown_, the Cir branch pages its text into
 * Label3, and the handler ends with the surrounding views and the enabled actions. Edit2Change
 * reruns only the Tm branch, for a new image number or mipmap choice.
 */
#include "TForm1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>

#include <algorithm>

#include "_MyFunc/MyF.h"
#include "_MyFunc/NumberFormat.h"
#include "_MyFunc/UserEvents.h"
#include "browser/ListSelection.h"
#include "compare/ArchiveCompare.h"
#include "editing/EditMenu.h"
#include "formats/EntryFormats.h"
#include "preview/PictureView.h"
#include "preview/PictureViewer.h"
#include "preview/PreviewFacts.h"
#include "preview/PreviewHint.h"
#include "qtsupport/PagedLabel.h"
#include "qtsupport/QtText.h"
#include "qtsupport/StatusText.h"

// The selection handler and the previews of each entry kind.

namespace morvek::app {

void TForm1::ListView1Change()
{
    // previewed_ is set first, even when the row has nothing to preview, so that
    // QueueSelectionChange does not run the handler again for the same key.
    previewed_ = CurrentPreviewKey();
    const int row = previewed_.row;
    // The panel counts rows from 1: row 0 shows "Line:1", and no row (-1) shows "Line:0".
    StatusPanels[0]->SetText(QStringLiteral("Line:") + QString::number(row + 1));
    compare_->FollowRow(row);
    // A row outside the list ends here, after the comparison has followed it; previewIsPicture_
    // and the actions stay as the last preview left them.
    if (!selection_->RowInList(row))
        return;
    const std::optional<std::int32_t> entry = EntryToPreview(row);
    // With no entry to preview, the last preview no longer counts as a picture, and the actions
    // are updated for that.
    if (!entry) {
        previewIsPicture_ = false;
        UpdateActions();
        return;
    }
    previewHint_->Hide();
    // The timer spans the branch's read and decode; ShowEntryViews gets it in milliseconds
    // (nanoseconds / 1e6).
    QElapsedTimer took;
    took.start();
    const EntryKind kind = KindOfEntry(SourceName(*entry));
    switch (kind) {
    case EntryKind::Xmg:
        ShowXmgBranch(*entry);
        break;
    case EntryKind::Tm:
        ShowTmBranch(*entry);
        break;
    case EntryKind::Cir:
        ShowCirBranch(*entry);
        break;
    case EntryKind::Other:
        ShowNoPreview();
        break;
    }
    // A newer selection, decoded while this one waited, has shown itself.
    if (kind != EntryKind::Other && previews_.Superseded())
        return;
    // Follows the kind's format, not whether the decode produced a picture.
    previewIsPicture_ = FormatOf(kind).HoldsPictures();
    ShowEntryViews(*entry, kind, static_cast<double>(took.nsecsElapsed()) / 1e6);
    UpdateActions();
}

void TForm1::ShowXmgBranch(std::int32_t index)
{
    // Stretching stays off while a new picture is read; SizeImageToPicture turns it back on once
    // the control has the picture's size.
    Image1->SetStretch(false);
    shown_.PreviewStarts();
    StartTimer();
    ReadImage2(source_->Path(), index);
    if (previews_.Superseded())
        return;
    // The elapsed value is divided by 1000 and shown with three decimals: 1234 gives " Extract
    // time: 1.234 sec.".
    StatusPanels[2]->SetText(QStringLiteral(" Extract time: ") + ToQtText(FixedText(ElapsedMs() / 1000.0, 3)) +
                             QStringLiteral(" sec."));
    // Xmg pictures carry no name, so a name left from an earlier Tm preview is cleared.
    viewer_->SetPictureName({});
    SizeImageToPicture();
    VisibleImageControls(true, false);
}

void TForm1::ShowTmBranch(std::int32_t index)
{
    Image1->SetStretch(false);
    shown_.PreviewStarts();
    // UpDown1Position, not Edit2's value, is asked for, so a number above this entry's image count
    // is passed on as it was asked.
    ReadImageTM(source_->Path(), index, UpDown1Position, CheckBox2->isChecked());
    if (previews_.Superseded())
        return;
    viewer_->SetPictureName(previews_.TMImageName);
    SizeImageToPicture();
    // The image-number controls show only for an entry with more than one image.
    VisibleImageControls(true, previews_.CurrentTM().ImageCount > 1);
    // The spin box cannot hold a number above its maximum; the position
    // asked for is kept apart so that it survives entries with fewer images.
    const QSignalBlocker quiet(Edit2);
    // The maximum is at least 1 so the range is never empty when ImageCount is 0. With position 5
    // and an entry of 3 images, Edit2 shows 3 while UpDown1Position stays 5; the blocker keeps
    // these two calls from reaching Edit2's valueChanged handler.
    Edit2->setMaximum(std::max(1, previews_.CurrentTM().ImageCount));
    Edit2->setValue(std::min(UpDown1Position, Edit2->maximum()));
}

void TForm1::ShowCirBranch(std::int32_t index)
{
    ReadCir(source_->Path(), index);
    if (previews_.Superseded())
        return;
    VisibleImageControls(false, false);
    Label3->show();
    // The first page is shown now; the callback hands PagedLabel the rest of the text when more is
    // asked for.
    label3Pages_->Show(previews_.CirText(), [this] { return previews_.CirMoreText(); });
}

void TForm1::ShowNoPreview()
{
    VisibleImageControls(false, false);
    // Only the description is cleared; whether the bytes view shows is decided later in
    // ShowEntryViews.
    Label3->setText(QString());
}

// A label's caption shows its text up to the first zero byte.
void TForm1::SetLabel3Caption(const std::string& text)
{
    label3Pages_->Show(text);
}

bool TForm1::ShowPicture(std::shared_ptr<const Bitmap> decoded)
{
    // A null decode keeps the earlier picture, and false tells the caller not to record anything
    // in shown_.
    if (!decoded)
        return false;
    Image1->SetPicture(std::move(decoded));
    // Every new picture gets the current brightness factor.
    SetBrightness(brightness_.Brightness);
    return true;
}

void TForm1::ReadImage2(const std::string& fileName, std::int32_t index)
{
    std::optional<PreviewRead> read =
        previews_.Read(EntryKind::Xmg, fileName, index, source_->Catalogue(), source_->Edits(), PictureChoice{});
    if (!read)
        return;
    SetLabel3Caption(read->text);
    // Only a picture actually shown is recorded, with the name proposed for saving it.
    if (ShowPicture(std::move(read->picture)))
        shown_.Shown(index, EntryKind::Xmg, 1, true, PictureSaving::ProposedNameFor(SourceName(index), previews_, 1));
}

void TForm1::ReadImageTM(const std::string& fileName, std::int32_t index, std::int32_t imageNumber, bool withMipmaps)
{
    std::optional<PreviewRead> read = previews_.Read(EntryKind::Tm, fileName, index, source_->Catalogue(),
                                                     source_->Edits(), PictureChoice{imageNumber, withMipmaps});
    if (!read)
        return;
    SetLabel3Caption(read->text);
    if (ShowPicture(std::move(read->picture)))
        shown_.Shown(index, EntryKind::Tm, imageNumber, withMipmaps,
                     PictureSaving::ProposedNameFor(SourceName(index), previews_, imageNumber));
}

void TForm1::ReadCir(const std::string& fileName, std::int32_t index)
{
    // The returned read is dropped; ShowCirBranch takes the text from previews_.CirText()
    // afterwards.
    previews_.Read(EntryKind::Cir, fileName, index, source_->Catalogue(), source_->Edits());
}

void TForm1::SizeImageToPicture()
{
    // A 64x32 picture makes the control 128x64 with the box ticked; with no picture the control is
    // 0x0.
    const int scale = CheckBox1->isChecked() ? 2 : 1;
    const Bitmap* picture = Image1->Picture();
    Image1->resize(picture ? picture->Width() * scale : 0, picture ? picture->Height() * scale : 0);
    Image1->SetStretch(true);
    viewer_->Resize();
}

void TForm1::CheckBox1Click()
{
    SizeImageToPicture();
}

void TForm1::SetBrightness(float factor)
{
    PictureBrightness::Apply(factor, *Image1, *Label6);
}

void TForm1::Edit2Change()
{
    // Also runs for CheckBox2's clicks; it acts only while the current row's entry is a Tm.
    const std::optional<std::int32_t> entry = EntryToPreview(selection_->CurrentRow());
    if (!entry || KindOfEntry(SourceName(*entry)) != EntryKind::Tm)
        return;
    QElapsedTimer took;
    took.start();
    ShowTmBranch(*entry);
    if (!previews_.Superseded())
        ShowPreviewFacts(*entry, true, static_cast<double>(took.nsecsElapsed()) / 1e6);
}

void TForm1::Label3Click()
{
    const std::optional<std::int32_t> entry = EntryToPreview(selection_->CurrentRow());
    if (!entry)
        return;
    const EntryKind kind = KindOfEntry(SourceName(*entry));
    // Only kinds whose format has detail text answer a click on the description.
    if (FormatOf(kind).detailText)
        ShowMessage(previews_.DetailText(kind));
}

}  // namespace morvek::app
