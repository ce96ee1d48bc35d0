#pragma once
// File -> "Compare with ...": the archive opened (the new side) compared with
// another one chosen in the window's file dialog (the old side), on a worker
// while the window goes on. The list then shows each row's status in a
// column of its own and the entries only the other archive holds as rows of
// their own, greyed, previewed from the other archive; View -> "Differences
// only" hides the rest; a changed picture gets a "Compare" tab beside the
// preview. "Stop comparing", another archive opened or a change to the
// archive ends the comparison.
//
// Entries are told apart as `morvek diff` tells them: paired by name, and
// compared by size and all their bytes, so that an entry changed in place
// with its size kept shows as changed (see SamePlaces.h).

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browse/EntryComparison.h"
#include "document/OpenedArchive.h"
#include "qtsupport/BackgroundWork.h"

class QAction;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace morvek::app {

class CatalogueModel;
class EntryBrowser;
class FileDialogs;
class PictureComparison;
class StatusText;

struct CompareActions {
    QAction* compareWith;      // "Compare with ..."
    QAction* stopComparing;    // "Stop comparing"
    QAction* differencesOnly;  // "Differences only", checkable
};

class ArchiveCompare final : public QObject {
    Q_OBJECT

public:
    // The File menu's items go before `before`, "Differences only" at the
    // end of `view`; the "Compare" tab goes into `tabs`, the progress note
    // into `bar`.
    // `list` shows `model`.
    ArchiveCompare(QMenu& file, QAction* before, QMenu& view, QTabWidget& tabs, QStatusBar& bar, QTableView& list,
                   CatalogueModel& model, EntryBrowser& browser, OpenedArchive& archive, FileDialogs& dialogs,
                   QObject* parent);
    ~ArchiveCompare() override;

    // Enabled by the window with its other actions.
    const CompareActions& Actions() const { return actions_; }

    // Compares with the archive at `path`, as "Compare with ..." does after
    // its dialog; a file that cannot be read or compared is reported and
    // nothing changes.
    void CompareWith(const std::string& path);
    void Stop();
    bool Comparing() const { return comparison_ != nullptr; }
    bool Busy() const { return work_.Busy(); }

    // The other archive, where a row's bytes come from when the row is one
    // of its entries only.
    const OpenedArchive& Other() const { return other_; }
    // The other archive's entry of a row of an entry only it holds.
    std::optional<std::int32_t> OtherEntryOfRow(int row) const;
    // The row became the current one: the "Compare" tab shows while it is
    // a changed picture.
    void FollowRow(int row);

    // --- controls, for the window's tests --------------------------------------
    PictureComparison* PictureTab() const { return picture_; }
    StatusText* Note() const { return note_; }

Q_SIGNALS:
    // The rows or their statuses came or went: the preview and the actions
    // follow.
    void rowsChanged();
    // A comparison began or ended its work on the worker.
    void busyChanged();

private:
    void ChooseArchive();
    void Show(std::unique_ptr<EntryComparison> comparison);
    // Rows chosen before the Status column came stay chosen whole.
    void SelectRowsWhole();
    void End();
    void ShowSummary();
    void ShowComparisonTab(bool shown);
    void DrawPictures();
    static std::string SummaryText(const ArchiveDifferences& differences);

    CompareActions actions_{};
    QTabWidget& tabs_;
    QTableView& list_;
    CatalogueModel& model_;
    EntryBrowser& browser_;
    OpenedArchive& archive_;
    FileDialogs& dialogs_;
    OpenedArchive other_;
    std::unique_ptr<EntryComparison> comparison_;
    BackgroundWork work_;
    StatusText* note_ = nullptr;
    QString summary_;
    PictureComparison* picture_ = nullptr;
    // The entry of ours whose pictures the "Compare" tab is for; -1 for none.
    std::int32_t pictureEntry_ = -1;
    bool pictureDrawn_ = false;
};

}  // namespace morvek::app
