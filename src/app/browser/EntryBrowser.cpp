/*
 * Connects the entry list, its folder pane, filter box and status segment to the opened archive.
 * OpenedArchive's signals drive the list: closing and aboutToChange let the catalogue go (in one
 * reset when another follows), opened and changed fill it again, and a change keeps the sort
 * column and the chosen folder by its path. Folder, filter text, direct-only and differences-only
 * choices all end in ApplyFilter, which builds a per-entry shown mask for
 * CatalogueModel::ShowOnly. The status text is built once per event-loop turn through QueueStatus.
 * Sort direction, the four column widths and the folder pane's width and visibility persist under
 * their own keys of WindowSettings.
 */
#include "EntryBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "BrowserStatus.h"
#include "CatalogueModel.h"
#include "FolderTreeModel.h"
#include "ListSelection.h"
#include "_MyFunc/UserEvents.h"
#include "browse/EntryComparison.h"
#include "document/OpenedArchive.h"
#include "extraction/EntryExtraction.h"
#include "qtsupport/Accessibility.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/FileManagerReveal.h"
#include "qtsupport/FoldingPane.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

// Keys of their own, so that nothing of the window's section changes.
constexpr const char* kSection = "Browse";
constexpr const char* kSortDescending = "SortDescending";
constexpr const char* kColumnWidths = "ColumnWidths";
constexpr const char* kFolderPaneWidth = "FolderPaneWidth";
constexpr const char* kFolderPaneShown = "FolderPaneShown";
constexpr const char* kDirectEntriesOnly = "DirectEntriesOnly";

// absolute resolves a relative path against the current directory, so even a bare file name such
// as "a.xarc" has a parent folder.
std::string ParentFolder(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::absolute(std::filesystem::path(path)).parent_path();
    return parent.string();
}

}  // namespace

EntryBrowser::EntryBrowser(QTableView& list, CatalogueModel& model, const OpenedArchive& archive,
                           WindowSettings& settings, const WindowRowActions& windowActions, QWidget& window)
    : QObject(&window),
      list_(list),
      model_(model),
      archive_(archive),
      settings_(settings),
      window_(window),
      dragOut_(archive)
{
    SetUpList();
    // A drag whose entries cannot be taken out carries no data, so the drag does not start.
    model_.SetDragData([this](std::vector<std::int32_t> entries) {
        return CanTakeOut(entries) ? dragOut_.DataFor(std::move(entries)) : nullptr;
    });
    BuildArea(window);
    BuildRowMenu(windowActions);
    ConnectEvents(window);
    FollowArchive();
    list_.installEventFilter(this);
    filterBox_->installEventFilter(this);
}

EntryBrowser::~EntryBrowser() = default;

void EntryBrowser::FollowArchive()
{
    connect(&archive_, &OpenedArchive::closing, this, [this](bool anotherFollows) { CatalogueGoes(anotherFollows); });
    connect(&archive_, &OpenedArchive::opened, this, [this] { ShowOpenedArchive(); });
    // The sort column and folder path are taken before the catalogue goes: folder numbers may
    // differ after the change, the path can be found again.
    connect(&archive_, &OpenedArchive::aboutToChange, this, [this] {
        sortedBeforeChange_ = model_.SortedColumn();
        folderBeforeChange_ = CurrentFolderPath();
        CatalogueGoes(true);
    });
    connect(&archive_, &OpenedArchive::changed, this, [this] { ShowChangedArchive(); });
}

void EntryBrowser::RestoreSettings()
{
    // An absent key reads as "0", so a flag is off until saved as "1".
    const auto flag = [&](const char* key) { return settings_.OwnValue(kSection, key).value_or("0") == "1"; };
    model_.SetDescending(flag(kSortDescending));
    filter_.directOnly = flag(kDirectEntriesOnly);
    {
        // Setting the box with its signals blocked keeps DirectOnlyToggled from saving the value
        // again and filtering during the restore.
        const QSignalBlocker quiet(directOnly_);
        directOnly_->setChecked(filter_.directOnly);
    }
    if (const std::optional<std::string> widths = settings_.OwnValue(kSection, kColumnWidths)) {
        // Widths are stored comma-separated; only the first ColumnCount are used and non-numbers
        // or widths of 0 or less are skipped, so "120,x,80" resizes columns 0 and 2.
        const QStringList parts = ToQtText(*widths).split(QLatin1Char(','));
        for (int column = 0; column < std::min<int>(parts.size(), CatalogueModel::ColumnCount); ++column) {
            bool ok = false;
            const int width = parts[column].toInt(&ok);
            if (ok && width > 0)
                list_.horizontalHeader()->resizeSection(column, width);
        }
    }
    bool ok = false;
    const int paneWidth = ToQtText(settings_.OwnValue(kSection, kFolderPaneWidth).value_or("")).toInt(&ok);
    if (ok && paneWidth > 0)
        folderFold_->SetWidth(paneWidth);
    // The pane is shown unless the stored value is "0", also when nothing is stored.
    folderFold_->SetWanted(settings_.OwnValue(kSection, kFolderPaneShown).value_or("1") != "0");
}

void EntryBrowser::WindowCloses()
{
    QStringList widths;
    // Only the catalogue's own columns are saved, never the Status column of a comparison.
    for (int column = 0; column < CatalogueModel::ColumnCount; ++column)
        widths << QString::number(list_.horizontalHeader()->sectionSize(column));
    settings_.SaveOwnValue(kSection, kColumnWidths, widths.join(QLatin1Char(',')).toStdString());
    settings_.SaveOwnValue(kSection, kFolderPaneWidth, std::to_string(folderFold_->Width()));
    settings_.SaveOwnValue(kSection, kFolderPaneShown, folderFold_->Wanted() ? "1" : "0");
    dragOut_.RemoveFiles();
}

// --- the archive's catalogue ------------------------------------------------------

// A catalogue that another follows leaves the rows in one reset with it, so
// that the list keeps the layout of the rows the two have in common (a
// million rows laid out again cost more than the rest of the list's part).
void EntryBrowser::CatalogueGoes(bool anotherFollows)
{
    if (anotherFollows)
        model_.LetGoUntilFilled();
    else
        model_.Fill(nullptr);
    // The folder pane is emptied in both cases; it is filled again after the list.
    folderModel_->Fill(nullptr);
}

// The list shows at once; the folder pane follows when its folders are
// found (at once for a small archive).
void EntryBrowser::ShowOpenedArchive()
{
    model_.Fill(&archive_.Catalogue());
    dragOut_.ArchiveChanged();
    // -1 makes the next shift-extended move anchor at the current row, not at a row of the old
    // catalogue.
    anchorRow_ = -1;
    // Folder 0 is the one the status reports as no folder chosen, so a new archive shows every
    // entry.
    filter_.folder = 0;
    ApplyFilter();
    // A new archive's rows start at the top, wherever the last one's had
    // taken the list.
    list_.scrollToTop();
    // Once the folders are found, the pane's current index is set to the chosen folder.
    folderModel_->FillLater(&archive_.Catalogue(), [this] { MarkChosenFolder(); });
}

void EntryBrowser::ShowChangedArchive()
{
    const TXArc& catalogue = archive_.Catalogue();
    // Fill ends the reset begun by aboutToChange; MarkChanged must follow it, because filling
    // clears the marks.
    model_.Fill(&catalogue);
    model_.MarkChanged(archive_.Edits().ChangedEntries());
    // The sort direction survives the fill in the model; only the column has to be given again.
    if (sortedBeforeChange_)
        model_.SortBy(*sortedBeforeChange_);
    dragOut_.ArchiveChanged();
    anchorRow_ = -1;
    // The folders are found at once here, so the old folder can be looked up by path in the next
    // line; a path no longer present falls back to folder 0.
    folderModel_->Fill(&catalogue, FolderTreeModel::FoldersOf(catalogue));
    ShowFolder(folderModel_->Tree().FolderWithPath(catalogue, folderBeforeChange_).value_or(0));
}

// --- filter and folders ---------------------------------------------------------

void EntryBrowser::ShowFolder(std::int32_t folder)
{
    filter_.folder = folder;
    MarkChosenFolder();
    ApplyFilter();
}

void EntryBrowser::MarkChosenFolder()
{
    {
        // Blocking the selection model's signals keeps the change from being handled as a folder
        // chosen in the pane.
        const QSignalBlocker quiet(folderPane_->selectionModel());
        folderPane_->setCurrentIndex(folderModel_->IndexOfFolder(filter_.folder));
    }
    folderPane_->expand(folderModel_->RootIndex());
}

std::optional<int> EntryBrowser::RowShowing(std::int32_t entry)
{
    const auto listedRow = [&]() -> std::optional<int> {
        for (int row = 0; row < model_.rowCount(); ++row)
            if (model_.EntryOfRow(row) == entry)
                return row;
        return std::nullopt;
    };
    // Entries outside the archive's own catalogue are never shown here.
    if (entry < 0 || entry >= archive_.Catalogue().Count())
        return std::nullopt;
    // The view is widened step by step, each step visible to the user: the rows as they are, then
    // with the filter text cleared, then the entry's own folder; nullopt if the entry is still not
    // listed.
    if (const std::optional<int> row = listedRow())
        return row;
    filterBox_->clear();
    if (const std::optional<int> row = listedRow())
        return row;
    if (!folderModel_->Tree().Folders().empty())
        ShowFolder(folderModel_->Tree().FolderOfEntry(archive_.Catalogue(), entry));
    return listedRow();
}

std::string EntryBrowser::CurrentFolderPath() const
{
    // Before the folders are found the path is empty.
    return folderModel_->Tree().Folders().empty() ? std::string()
                                                  : folderModel_->Tree().Path(archive_.Catalogue(), filter_.folder);
}

void EntryBrowser::DirectOnlyToggled(bool on)
{
    filter_.directOnly = on;
    settings_.SaveOwnValue(kSection, kDirectEntriesOnly, on ? "1" : "0");
    RunGuarded([this] { ApplyFilter(); });
}

void EntryBrowser::ChooseFolder(std::int32_t folder)
{
    // Unlike ShowFolder, the pane's current index is left as it is.
    filter_.folder = folder;
    ApplyFilter();
    // Another folder's rows start at the top, unless a selected row stays.
    if (!list_.selectionModel()->hasSelection())
        list_.scrollToTop();
}

void EntryBrowser::ApplyFilter()
{
    // The filter box text is passed on as Latin-1 bytes.
    filter_.pattern = filterBox_->text().toLatin1().toStdString();
    const EntryComparison* comparison = model_.Comparison();
    const bool differencesOnly = comparison && differencesOnly_;
    // When nothing is filtered now and the model shows every entry already, no mask is built over
    // the whole catalogue; only the status is refreshed.
    if (filter_.ShowsEveryEntry() && !differencesOnly && model_.ShowsEveryEntry())
        return QueueStatus();
    std::vector<std::uint8_t> shown = filter_.Shown(archive_.Catalogue(), folderModel_->Tree());
    // The comparison extends the mask over its own rows and applies differences-only.
    if (comparison)
        shown = comparison->RowsShown(std::move(shown), filter_, CurrentFolderPath(), differencesOnly);
    model_.ShowOnly(std::move(shown));
}

void EntryBrowser::ShowDifferencesOnly(bool on)
{
    differencesOnly_ = on;
    ApplyFilter();
}

// --- sorting ------------------------------------------------------------------------

void EntryBrowser::SortDescendingToggled(bool on)
{
    model_.SetDescending(on);
    settings_.SaveOwnValue(kSection, kSortDescending, on ? "1" : "0");
    // Catalogue order has no direction, so only an existing sort is done again.
    if (const std::optional<int> column = model_.SortedColumn())
        model_.SortBy(*column);
    QueueStatus();
}

// After a sort or a filter the selected row stays in view.
void EntryBrowser::AfterRearrange()
{
    const QModelIndex current = list_.selectionModel()->currentIndex();
    // The current row is preferred when it is selected; otherwise the first selected row is
    // scrolled to.
    if (current.isValid() && list_.selectionModel()->isRowSelected(current.row(), QModelIndex()))
        list_.scrollTo(current);
    else if (const QModelIndexList rows = list_.selectionModel()->selectedRows(); !rows.isEmpty())
        list_.scrollTo(rows.front());
    QueueStatus();
}

// --- status -----------------------------------------------------------------------

void EntryBrowser::QueueStatus()
{
    // Several changes in one event-loop turn lead to one ShowStatus; without a status segment
    // nothing is queued.
    if (statusPending_ || !status_)
        return;
    statusPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            statusPending_ = false;
            ShowStatus();
        },
        Qt::QueuedConnection);
}

void EntryBrowser::ShowStatus()
{
    if (!status_)
        return;
    BrowserFacts facts;
    const TXArc& catalogue = archive_.Catalogue();
    for (const QItemSelectionRange& range : list_.selectionModel()->selection()) {
        // Rows are counted by range height, e.g. rows 0-2 and row 5 give 4; bytes are summed only
        // for own entries, a negative size counting as 0.
        facts.selected += range.height();
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const std::int32_t entry = model_.EntryOfRow(row); model_.IsOwnEntry(entry))
                facts.selectedBytes += std::max(0, catalogue.Entries[static_cast<std::size_t>(entry)].Size);
    }
    facts.shown = model_.rowCount();
    facts.total = model_.EntryCount();
    facts.filtering = !model_.ShowsEveryEntry();
    if (filter_.folder != 0)
        facts.folder = ToQtText(CurrentFolderPath());
    // The button appears only when a folder narrows a text filter.
    searchAllFolders_->setVisible(filter_.folder != 0 && !filterBox_->text().isEmpty());
    facts.sortedColumn = model_.SortedColumn();
    facts.descending = model_.Descending();
    status_->Show(facts);
    // A screen reader hears how many rows the list holds as its description.
    SetDescription(list_, BrowserStatus::CountText(facts));
}

// --- rows -------------------------------------------------------------------------

std::vector<std::int32_t> EntryBrowser::SelectedEntries() const
{
    return SelectedEntriesInDisplayOrder(list_, model_);
}

QMimeData* EntryBrowser::SelectionAsFiles()
{
    std::vector<std::int32_t> entries = SelectedEntries();
    return CanTakeOut(entries) ? dragOut_.DataFor(std::move(entries)) : nullptr;
}

bool EntryBrowser::CanTakeOut(const std::vector<std::int32_t>& entries) const
{
    return EntryExtraction::CanTakeOut(archive_, entries);
}

void EntryBrowser::MoveToRow(int row, bool extend)
{
    const int rows = model_.rowCount();
    if (rows == 0)
        return;
    // Out-of-range targets snap to the first or last row, so PageDown past the end lands on the
    // last row.
    row = std::clamp(row, 0, rows - 1);
    const int last = model_.columnCount() - 1;
    QItemSelectionModel& selection = *list_.selectionModel();
    // The anchor is reset when not extending or when it lies outside the rows; extending without a
    // valid anchor starts from the current row.
    if (!extend || anchorRow_ < 0 || anchorRow_ >= rows)
        anchorRow_ = selection.currentIndex().isValid() && extend ? selection.currentIndex().row() : row;
    // With anchor 3 and target 10 while extending, rows 3..10 are selected across every column;
    // without extending only the target row is.
    const int top = extend ? std::min(anchorRow_, row) : row, bottom = extend ? std::max(anchorRow_, row) : row;
    // NoUpdate moves the current index without touching the selection, which the next call
    // replaces as a whole.
    selection.setCurrentIndex(model_.index(row, 0), QItemSelectionModel::NoUpdate);
    selection.select(QItemSelection(model_.index(top, 0), model_.index(bottom, last)),
                     QItemSelectionModel::ClearAndSelect);
    list_.scrollTo(model_.index(row, 0));
}

bool EntryBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == &list_) {
        const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
        // A page is the rows that fit in the viewport minus one, at least 1: 300 pixels at 20 per
        // row give 14.
        const int pageRows =
            std::max(1, list_.viewport()->height() / std::max(1, list_.verticalHeader()->defaultSectionSize()) - 1);
        const int current =
            list_.selectionModel()->currentIndex().isValid() ? list_.selectionModel()->currentIndex().row() : -1;
        switch (key->key()) {
        case Qt::Key_Home:
            MoveToRow(0, shift);
            return true;
        case Qt::Key_End:
            MoveToRow(model_.rowCount() - 1, shift);
            return true;
        case Qt::Key_PageUp:
            // Without a current row both page keys go to row 0.
            MoveToRow(current < 0 ? 0 : current - pageRows, shift);
            return true;
        case Qt::Key_PageDown:
            MoveToRow(current < 0 ? 0 : current + pageRows, shift);
            return true;
        default:
            break;
        }
        // Copy puts the selection on the clipboard as files and is consumed even when nothing can
        // be taken out.
        if (key->matches(QKeySequence::Copy)) {
            if (QMimeData* files = SelectionAsFiles())
                QGuiApplication::clipboard()->setMimeData(files);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EntryBrowser::Escape()
{
    // Escape first clears the filter box when it has focus; otherwise the window is asked to reset
    // brightness.
    if (filterBox_->hasFocus())
        filterBox_->clear();
    else
        Q_EMIT brightnessResetAsked();
}

void EntryBrowser::ShowRowMenu(const QPoint& at)
{
    rowMenu_->popup(list_.viewport()->mapToGlobal(at));
}

void EntryBrowser::CopyNames(bool all)
{
    const std::vector<std::int32_t> entries = SelectedEntries();
    // One name is the current row's: the first selected one.
    const std::size_t count = all ? entries.size() : std::min<std::size_t>(entries.size(), 1);
    if (count == 0)
        return;
    QStringList names;
    for (std::size_t i = 0; i < count; ++i)
        names << ToQtText(archive_.Catalogue().FileName(static_cast<std::size_t>(entries[i])));
    // Several names are joined one per line.
    QGuiApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
}

// Next to the archive, with the entries' folders made.
void EntryBrowser::ExtractHere()
{
    const std::vector<std::int32_t> entries = SelectedEntries();
    // Nothing selected, or a selection that cannot be taken out, is ignored without a message.
    if (entries.empty() || !CanTakeOut(entries))
        return;
    const std::string folder = ParentFolder(archive_.Path());
    const ExtractionSummary summary =
        EntryExtraction(archive_, &window_).Run(entries, folder, {.createFolders = true}, false);
    EntryExtraction::ShowSummary(summary, entries.size(), folder, &window_);
}

void EntryBrowser::OpenContainingFolder()
{
    FileManagerReveal().Show(ToQtPath(archive_.Path()));
}

}  // namespace morvek::app
