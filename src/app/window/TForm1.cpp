#include "TForm1.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "_MyFunc/Errors.h"
#include "_MyFunc/Streams.h"
#include "_MyFunc/UserEvents.h"
#include "browser/ArchiveChangeWatch.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "browser/ListSelection.h"
#include "compare/ArchiveCompare.h"
#include "editing/EditMenu.h"
#include "export/PictureExportCommand.h"
#include "external/ExternalEditing.h"
#include "extraction/ArchiveMount.h"
#include "extraction/EntryExtraction.h"
#include "gallery/EntryGallery.h"
#include "game/GameFolderPane.h"
#include "preview/BytesPreview.h"
#include "preview/PictureView.h"
#include "preview/PreviewHint.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"
#include "qtsupport/StatusText.h"

namespace morvek::app {

TForm1::~TForm1()
{
    // The rows and the folder pane view the catalogue, which goes before the
    // widgets do.
    document_.Close();
}

void TForm1::Guard(const std::function<void()>& handler)
{
    RunGuarded(handler);
}

// Extraction is offered while the list has rows, saving a picture while the
// last preview was one, and the commands on entries while entries are
// selected; an archive opened before shows greyed out once it is gone. A
// row of the other archive of a comparison is looked at, never taken out or
// changed.
void TForm1::UpdateActions()
{
    const bool otherRow = compare_->OtherEntryOfRow(selection_->CurrentRow()).has_value();
    Extract1->setEnabled(model_->rowCount() > 0 && !otherRow);
    ExtractWithFolders1->setEnabled(model_->rowCount() > 0 && !otherRow);
    ExportPictures1->setEnabled(document_.IsOpen() && pictureExport_->HasEntriesToExport());
    Savepicture1->setEnabled(previewIsPicture_);
    mount_->Action()->setEnabled(document_.IsOpen());
    // Comparing reads the archive's bytes from its file: changes not saved
    // yet are not in it.
    const CompareActions& compare = compare_->Actions();
    compare.compareWith->setEnabled(document_.IsOpen() && !document_.Edits().HasChanges() && !compare_->Busy());
    compare.stopComparing->setEnabled(compare_->Comparing() || compare_->Busy());
    compare.differencesOnly->setEnabled(compare_->Comparing());
    for (QAction* item : Recent1->actions())
        item->setEnabled(item != NoRecent1 && item->data().toBool());

    const EditActions& edit = edit_->Actions();
    const bool anySelected = ListView1->selectionModel()->hasSelection();
    const std::optional<std::int32_t> entry = anySelected ? selection_->SelectedEntry() : std::nullopt;
    // A deleted entry waits for the save or for Undo; nothing else changes it.
    const bool deleted = entry && document_.Edits().IsDeleted(*entry);
    const EntryFormat& format = FormatOfEntry(entry && !deleted ? EntryName(*entry) : std::string_view());
    edit.Undo1->setEnabled(document_.Edits().CanUndo());
    edit.Redo1->setEnabled(document_.Edits().CanRedo());
    edit.History1->setEnabled(document_.Edits().CanUndo() || document_.Edits().CanRedo());
    edit.Addfiles1->setEnabled(document_.IsOpen());
    edit.Replaceentry1->setEnabled(entry.has_value() && !deleted);
    edit.Importpicture1->setEnabled(format.importPicture != nullptr);
    external_->Actions().Openwithdefault1->setEnabled(entry.has_value() && !deleted);
    external_->Actions().Editpicturein1->setEnabled(format.importPicture != nullptr);
    // A name is edited in the list, which the gallery stands in for.
    edit.Rename1->setEnabled(entry.has_value() && !deleted && !gallery_->Shown());
    edit.Delete1->setEnabled(anySelected && !otherRow);
    edit.Savearchive1->setEnabled(document_.Edits().HasChanges());
    edit.Savearchiveas1->setEnabled(document_.IsOpen());

    const BrowserRowActions& row = browser_->RowActions();
    for (QAction* action : {row.extractHere, row.copyName, row.copyNames})
        action->setEnabled(anySelected && !otherRow);
    row.openFolder->setEnabled(document_.IsOpen());
}

// --- start-up and window ---------------------------------------------------------

void TForm1::FormCreate()
{
    Label3->setText(QString());
    ScrollBox1->show();
}

void TForm1::FormShow()
{
    if (!FirstShow)
        return;
    FirstShow = false;
    if (const std::optional<float> stored = settings_.Brightness())
        brightness_.Brightness = *stored;
}

void TForm1::VisibleImageControls(bool pictureArea, bool imageNumber)
{
    for (QWidget* control : std::initializer_list<QWidget*>{ScrollBox1, Label3, Label4, CheckBox1, CheckBox2, Label6,
                                                            SpeedButton1, SpeedButton2})
        control->setVisible(pictureArea);
    for (QWidget* control : std::initializer_list<QWidget*>{Label5, Edit2, SpeedButton3})
        control->setVisible(imageNumber);
}

void TForm1::Exit1Click()
{
    close();
}

// --- archive and list ------------------------------------------------------------

void TForm1::Open1Click()
{
    const std::optional<std::string> chosen = dialogs_.OpenFile(OpenDialog1.FileName, {"*.xarc (*.xarc)", "*.* (*)"});
    if (chosen)
        OpenArchive(*chosen);
}

void TForm1::OpenArchive(const std::string& path)
{
    if (IsFolder(path))
        return game_->OpenFolder(path);
    // Entries out in other programs go with the archive.
    if (external_->FilesSettled() && edit_->ChangesSettled() && document_.Open(path))
        external_->LetGo();
}

// The browser has listed the archive by now.
void TForm1::ShowOpenedArchive()
{
    const std::string& path = document_.Path();
    OpenDialog1.FileName = path;
    ++catalogueShown_;
    StatusPanels[1]->SetText(QStringLiteral("File name: ") + ToQtPath(FileNamePart(path)));
    ScrollBox1->hide();
    Label4->hide();
    Label3->setText(QString());
    CheckBox1->hide();
    VisibleImageControls(false, false);
    BytesView->hide();
    previewHint_->Show();
    previewIsPicture_ = false;
    UpdateActions();
    settings_.RememberRecent(path);
}

void TForm1::ShowChangedArchive()
{
    ++catalogueShown_;
    previewIsPicture_ = false;
    UpdateActions();
}

void TForm1::ShowFoundEntry(const std::string& path, std::int32_t entry)
{
    if (path != document_.Path())
        OpenArchive(path);
    if (path != document_.Path())
        return;
    if (const std::optional<int> row = browser_->RowShowing(entry)) {
        const QModelIndex index = model_->index(*row, 0);
        ListView1->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1->scrollTo(index);
    }
}

void TForm1::ListView1ColumnClick(int column)
{
    SortColumn = column;
    model_->SortBy(SortColumn);
}

void TForm1::SelectEntry(const std::string& name)
{
    if (const std::optional<int> row = selection_->RowNamed(name)) {
        ListView1->setCurrentIndex(model_->index(*row, 0));
        ListView1->scrollTo(model_->index(*row, 0));
    }
}

std::string_view TForm1::EntryName(std::int32_t entry) const
{
    return Archive.FileName(static_cast<std::size_t>(entry));
}

std::optional<std::int32_t> TForm1::EntryToPreview(int row)
{
    if (!selection_->RowInList(row))
        return std::nullopt;
    if (const std::optional<std::int32_t> other = compare_->OtherEntryOfRow(row)) {
        source_ = &compare_->Other();
        return other;
    }
    source_ = &document_;
    return selection_->EntryOfListedRow(row);
}

std::string_view TForm1::SourceName(std::int32_t entry) const
{
    return source_->Catalogue().FileName(static_cast<std::size_t>(entry));
}

// --- extraction, brightness and saving ---------------------------------------------

void TForm1::BitBtn1Click()
{
    ExtractSelection(false);
}

void TForm1::ExtractWithFolders1Click()
{
    ExtractSelection(true);
}

void TForm1::ExtractSelection(bool withFolders)
{
    if (model_->rowCount() == 0) {
        Beep();
        ShowMessage("Error ! Nothing to extract.");
        return;
    }
    const std::vector<std::int32_t> entries = selection_->EntriesInDisplayOrder();
    if (entries.empty()) {
        Beep();
        ShowMessage("Error ! Select one or more frames.");
        return;
    }
    if (!EntryExtraction::CanTakeOut(document_, entries))
        return;
    if (LastExtractDir.empty())
        LastExtractDir = CurrentFolder();
    StatusPanels[2]->SetText(QString());
    const std::optional<std::string> folder = dialogs_.ChooseFolder("Choose destination folder", LastExtractDir);
    if (!folder)
        return;
    LastExtractDir = *folder;
    // Without folders the run ends at the first entry that fails, as the
    // plain command always has; with them it goes on and the summary tells.
    const ExtractionSummary summary =
        EntryExtraction(document_, this).Run(entries, LastExtractDir, {.createFolders = withFolders}, !withFolders);
    if (!summary.stoppedBy.empty())
        throw PlatformError(summary.stoppedBy);
    if (!summary.cancelled && summary.failed == 0)
        StatusPanels[2]->SetText(QStringLiteral("Done"));
    EntryExtraction::ShowSummary(summary, entries.size(), LastExtractDir, this);
}

void TForm1::ExportPictures1Click()
{
    StatusPanels[2]->SetText(QString());
    const std::optional<ExtractionSummary> summary = pictureExport_->Run(LastExtractDir);
    if (summary && !summary->cancelled && summary->failed == 0)
        StatusPanels[2]->SetText(QStringLiteral("Done"));
}

void TForm1::SpeedButton1Click(QToolButton* control)
{
    if (control != SpeedButton1 && control != SpeedButton2 && control != SpeedButton3)
        return;
    brightness_.Press(control->property("tag").toInt());
    settings_.SaveBrightness(brightness_.Brightness);
    ListView1Change();
}

void TForm1::Button1Click()
{
    const Bitmap* shown = Image1->Picture();
    if (!shown || shown->Width() == 0 || shown->Height() == 0) {
        Beep();
        ShowMessage("Image is empty.");
        return;
    }
    if (!shown_.LastPreviewShown())
        return SaveEarlierPicture();
    if (const std::optional<std::int32_t> entry = EntryToPreview(selection_->CurrentRow()))
        saving_.ProposeNameFor(SourceName(*entry), previews_, UpDown1Position);
    const std::optional<SaveChoice> choice = saving_.AskForFile();
    if (!choice)
        return;
    if (const Bitmap* decoded = ShowAtFactorOne())
        PictureSaving::Write(*decoded, *choice);
    ListView1Change();
}

// The file gets the picture as decoded, whatever factor is on screen: the
// preview runs again at factor 1 (the brightness label then reads 100%) and
// the factor chosen stays for the next preview.
const Bitmap* TForm1::ShowAtFactorOne()
{
    const float chosen = std::exchange(brightness_.Brightness, 1.0f);
    ListView1Change();
    brightness_.Brightness = chosen;
    return Image1->Picture();
}

// The selected entry's preview failed and the picture of an earlier one
// shows: that picture is saved under its own entry's name, decoded again at
// factor 1, and the failed preview is not run again.
void TForm1::SaveEarlierPicture()
{
    if (shown_.ProposedName())
        saving_.SaveDialog1.FileName = *shown_.ProposedName();
    const std::optional<SaveChoice> choice = saving_.AskForFile();
    if (!choice)
        return;
    const std::unique_ptr<Bitmap> decoded = shown_.DecodeAgain(OpenDialog1.FileName, Archive);
    PictureSaving::Write(decoded ? *decoded : *Image1->Picture(), *choice);
}

// --- settings ---------------------------------------------------------------------

void TForm1::RestoreSettings()
{
    const StoredFormState stored = settings_.StoredState();
    if (stored.position)
        move(*stored.position);
    if (stored.size)
        resize(*stored.size);
    if (stored.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (stored.openDialogFileName)
        OpenDialog1.FileName = *stored.openDialogFileName;
    if (stored.listHeight) {
        const int total = Splitter2->sizes().value(0) + Splitter2->sizes().value(1);
        Splitter2->setSizes({*stored.listHeight, std::max(1, total - *stored.listHeight)});
    }
    // A check box whose restored state differs fires its click event.
    for (const auto& [box, checked] :
         {std::pair{CheckBox1, stored.scaleImageTwice}, std::pair{CheckBox2, stored.showMipmaps}})
        if (checked && *checked != box->isChecked())
            box->click();
}

void TForm1::SaveSettings()
{
    settings_.SaveFormState({isMaximized() ? normalGeometry() : geometry(), isMaximized(), OpenDialog1.FileName,
                             Splitter2->sizes().value(0), CheckBox1->isChecked(), CheckBox2->isChecked()});
}

}  // namespace morvek::app
