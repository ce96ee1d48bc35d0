/*
 * Adds archive comparison to the browser window: menu actions, a status note and a hidden
 * "Compare" tab. CompareWith loads the chosen catalogue and compares it with a copy of ours
 * through BackgroundWork, then hands an EntryComparison to the catalogue model and the browser.
 * `comparison_`, `other_` and the picture state (`pictureEntry_`, `pictureDrawn_`) are shared by
 * these methods. End clears them all, and it runs whenever the opened archive closes or is about
 * to change. FollowRow decides per current row whether the Compare tab shows; DrawPictures fills
 * that tab only once the tab is current.
 */
#include "ArchiveCompare.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <filesystem>

#include "PictureComparison.h"
#include "SamePlaces.h"
#include "_MyFunc/Streams.h"
#include "_MyFunc/UsableCores.h"
#include "_MyFunc/UserEvents.h"
#include "browser/CatalogueModel.h"
#include "browser/EntryBrowser.h"
#include "formats/EntryFormats.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"
#include "qtsupport/StatusText.h"

namespace morvek::app {

namespace {

// Wraps the path's file-name part in single quotes, so "/a/b/old.xarc" gives "'old.xarc'".
std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    quoted += FileNamePart(path);
    quoted += '\'';
    return quoted;
}

// A side's first picture, its main image alone, or why it has none; the
// tab says so in place of the counts.
std::unique_ptr<Bitmap> FirstPicture(const OpenedArchive& archive, std::int32_t entry, const char* side,
                                     std::string& problem)
{
    const Result<std::string> bytes = archive.BytesOf(entry);
    if (!bytes) {
        // Failures add a line led by the side's label, such as "Before: ...". The two sides' lines
        // collect in one `problem` string, which the tab shows in place of the counts.
        problem += std::string(side) + ": " + bytes.Reason() + "\n";
        return nullptr;
    }
    const ByteView view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    DrawnSide drawn;
    std::unique_ptr<Bitmap> picture = DrawPicture(archive.Catalogue().FileName(static_cast<std::size_t>(entry)), view,
                                                  PictureChoice{1, false}, drawn);
    if (!picture)
        problem += std::string(side) + ": " + drawn.problem + "\n";
    return picture;
}

std::string Counted(std::int64_t count, const char* what)
{
    return std::to_string(count) + " " + what;
}

}  // namespace

ArchiveCompare::ArchiveCompare(QMenu& file, QAction* before, QMenu& view, QTabWidget& tabs, QStatusBar& bar,
                               QTableView& list, CatalogueModel& model, EntryBrowser& browser, OpenedArchive& archive,
                               FileDialogs& dialogs, QObject* parent)
    : QObject(parent),
      tabs_(tabs),
      list_(list),
      model_(model),
      browser_(browser),
      archive_(archive),
      dialogs_(dialogs)
{
    actions_.compareWith = new QAction(QStringLiteral("Compare with ..."), this);
    actions_.stopComparing = new QAction(QStringLiteral("Stop comparing"), this);
    file.insertActions(before, {actions_.compareWith, actions_.stopComparing});
    view.addSeparator();
    actions_.differencesOnly = view.addAction(QStringLiteral("Differences only"));
    actions_.differencesOnly->setCheckable(true);

    picture_ = new PictureComparison(&tabs);
    tabs.addTab(picture_, QStringLiteral("Compare"));
    // The tab stays hidden until FollowRow finds a changed picture.
    tabs.setTabVisible(tabs.indexOf(picture_), false);
    // Elided, not grown: the counts must not push the window's own panels away.
    note_ = new StatusText(QStringLiteral("Comparison"), 60, StatusText::Fit::Elide, &bar);
    bar.addWidget(note_);
    note_->hide();

    connect(actions_.compareWith, &QAction::triggered, this, [this] { RunGuarded([this] { ChooseArchive(); }); });
    connect(actions_.stopComparing, &QAction::triggered, this, [this] { RunGuarded([this] { Stop(); }); });
    connect(actions_.differencesOnly, &QAction::toggled, this,
            [this](bool on) { RunGuarded([&] { browser_.ShowDifferencesOnly(on); }); });
    connect(&tabs, &QTabWidget::currentChanged, this, [this] {
        // Drawing waits until the Compare tab is the current one. `pictureDrawn_` keeps later
        // switches to the tab from drawing the same entry again.
        if (tabs_.currentWidget() == picture_ && pictureEntry_ >= 0 && !pictureDrawn_)
            RunGuarded([this] { DrawPictures(); });
    });
    // The comparison is of the archive as it was read: another archive, or
    // a change to this one, ends it.
    connect(&archive_, &OpenedArchive::closing, this, [this] { End(); });
    connect(&archive_, &OpenedArchive::aboutToChange, this, [this] { End(); });
}

ArchiveCompare::~ArchiveCompare() = default;

void ArchiveCompare::ChooseArchive()
{
    // The dialog starts in the folder of the archive already open.
    const std::string folder = std::filesystem::path(archive_.Path()).parent_path().string();
    if (const std::optional<std::string> chosen = dialogs_.OpenFile(folder, {"*.xarc (*.xarc)", "*.* (*)"}))
        CompareWith(*chosen);
}

void ArchiveCompare::CompareWith(const std::string& path)
{
    // A request while a comparison is still running, or with no archive open, is ignored.
    if (Busy() || !archive_.IsOpen())
        return;
    // The worker reads a copy: the window may open another archive meanwhile.
    const TXArc ours = archive_.Catalogue();
    const std::string oursPath = archive_.Path();
    note_->SetText(ToQtText("Comparing with " + Quoted(path) + " ..."));
    note_->show();
    Q_EMIT busyChanged();
    std::optional<LoadedCatalogue> loaded;
    // Starts as a failure with no reason. The worker replaces it only when the other catalogue
    // loaded without notices, and the code reads it only after that check.
    Result<ArchiveDifferences> found = Result<ArchiveDifferences>::Failure(std::string());
    // `loaded` and `found` are read only after Run returns, and only when it reports the work as
    // still current.
    const bool current = work_.Run([&] {
        loaded.emplace(LoadCatalogue(path));
        if (!loaded->catalogue || !loaded->notices.Empty())
            return;
        found = CompareArchives({*loaded->catalogue, path, FileNamePart(path)},
                                {ours, oursPath, FileNamePart(oursPath)}, UsableCores());
    });
    // Puts back the summary of the comparison already shown, or hides the note when there is none.
    // This replaces the "Comparing with" text whatever the outcome.
    ShowSummary();
    Q_EMIT busyChanged();
    // Stopped, or another archive took this one's place, meanwhile.
    if (!current)
        return;
    // A damaged archive is not compared: a catalogue cut short would make
    // every entry after the cut a difference. What its reading told says why.
    if (!loaded->catalogue || !loaded->notices.Empty()) {
        Present(loaded->notices);
        if (!loaded->catalogue) {
            Beep();
            ShowMessage(loaded->catalogue.Reason());
        }
        return;
    }
    if (!found) {
        Beep();
        return ShowMessage(found.Reason());
    }
    // The comparison shown, if any, gives way; the filter is applied anew
    // with the new one's rows.
    if (comparison_) {
        // The model drops its pointer before the comparison it points into is destroyed.
        model_.Compare(nullptr);
        comparison_.reset();
    }
    // The other archive must be replaced before the new EntryComparison is built from its
    // catalogue.
    other_.Show(path, std::move(*loaded));
    summary_ = ToQtText("Against " + Quoted(path) + ": " + SummaryText(*found));
    Show(std::make_unique<EntryComparison>(archive_.Catalogue(), other_.Catalogue(), *found));
}

// What the comparison shown found; nothing while none is.
void ArchiveCompare::ShowSummary()
{
    note_->SetText(summary_);
    note_->setVisible(Comparing());
}

void ArchiveCompare::Show(std::unique_ptr<EntryComparison> comparison)
{
    comparison_ = std::move(comparison);
    ShowSummary();
    // Once the model has the comparison, it has its Status column and the other archive's rows.
    model_.Compare(comparison_.get());
    // Rows selected before the Status column existed do not cover it, so they are widened here.
    SelectRowsWhole();
    list_.resizeColumnToContents(CatalogueModel::Status);
    browser_.ShowDifferencesOnly(actions_.differencesOnly->isChecked());
    Q_EMIT rowsChanged();
}

void ArchiveCompare::SelectRowsWhole()
{
    QItemSelectionModel& selection = *list_.selectionModel();
    QItemSelection whole;
    for (const QItemSelectionRange& range : selection.selection())
        whole.select(model_.index(range.top(), 0), model_.index(range.bottom(), model_.columnCount() - 1));
    if (!whole.isEmpty())
        selection.select(whole, QItemSelectionModel::Select);
}

std::string ArchiveCompare::SummaryText(const ArchiveDifferences& differences)
{
    if (differences.Same())
        return "no differences";
    // Gives, for example, "3 changed, 0 added, 1 removed, 0 renamed"; counts of zero are still
    // listed.
    return Counted(differences.changed.entries, "changed") + ", " + Counted(differences.added.entries, "added") + ", " +
           Counted(differences.removed.entries, "removed") + ", " + Counted(differences.renamed.entries, "renamed");
}

void ArchiveCompare::Stop()
{
    // Read before End, which clears the comparison.
    const bool comparing = Comparing();
    End();
    // The rows the filter shows, without the other archive's.
    if (comparing)
        browser_.ShowDifferencesOnly(false);
}

void ArchiveCompare::End()
{
    // Nothing is shown and nothing is running, so there is nothing to end.
    if (!Comparing() && !Busy())
        return;
    // Any comparison still on the worker stops counting as current, so CompareWith returns without
    // showing it.
    work_.Supersede();
    if (comparison_) {
        model_.Compare(nullptr);
        comparison_.reset();
        other_.Close();
    }
    ShowSummary();
    {
        // Blocked so the unchecking does not reach the browser through the toggled connection;
        // Stop resets the browser's filter itself.
        const QSignalBlocker quiet(actions_.differencesOnly);
        actions_.differencesOnly->setChecked(false);
    }
    // With no row followed, the Compare tab is cleared and hidden.
    FollowRow(-1);
    Q_EMIT rowsChanged();
}

std::optional<std::int32_t> ArchiveCompare::OtherEntryOfRow(int row) const
{
    // Gives none when no comparison is shown or the row is outside the model.
    if (!comparison_ || row < 0 || row >= model_.rowCount())
        return std::nullopt;
    const std::int32_t entry = model_.EntryOfRow(row);
    // Rows of this archive's entries have no other-archive index to give.
    if (comparison_->IsOwn(entry))
        return std::nullopt;
    return comparison_->OtherIndex(entry);
}

void ArchiveCompare::FollowRow(int row)
{
    std::int32_t entry = -1;
    if (comparison_ && row >= 0 && row < model_.rowCount()) {
        const std::int32_t shown = model_.EntryOfRow(row);
        // Only an entry changed from one in the other archive, and of a format holding pictures,
        // gets the tab. Any other row gives -1.
        if (comparison_->ChangedFrom(shown) && FormatOfEntry(model_.NameOfEntry(shown)).HoldsPictures())
            entry = shown;
    }
    // The same entry again, for example a re-selection of the current row, keeps the picture
    // already drawn.
    if (entry == pictureEntry_)
        return;
    pictureEntry_ = entry;
    pictureDrawn_ = false;
    picture_->Clear();
    ShowComparisonTab(entry >= 0);
    // Draws at once only when the tab is already current. Otherwise the tabs' currentChanged
    // connection draws it later.
    if (entry >= 0 && tabs_.currentWidget() == picture_)
        DrawPictures();
}

void ArchiveCompare::ShowComparisonTab(bool shown)
{
    // Before the tab is hidden, focus moves to the first tab, so the tab bar never keeps a hidden
    // tab current.
    if (!shown && tabs_.currentWidget() == picture_)
        tabs_.setCurrentIndex(0);
    tabs_.setTabVisible(tabs_.indexOf(picture_), shown);
}

void ArchiveCompare::DrawPictures()
{
    // Set first, so even a draw that fails is not repeated on tab switches until FollowRow picks
    // another entry.
    pictureDrawn_ = true;
    std::string problem;
    // `pictureEntry_` is set only for entries with ChangedFrom, so dereferencing its result here
    // gives the other archive's entry. The old side is read from `other_`, the new side from the
    // opened archive.
    std::unique_ptr<Bitmap> before = FirstPicture(other_, *comparison_->ChangedFrom(pictureEntry_), "Before", problem);
    std::unique_ptr<Bitmap> after = FirstPicture(archive_, pictureEntry_, "Now", problem);
    picture_->Show(std::move(before), std::move(after), problem);
}

}  // namespace morvek::app
