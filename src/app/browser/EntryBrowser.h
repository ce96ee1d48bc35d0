#pragma once
// The entry list as an archive browser, around the window's own list: a
// filter box above it, a folder pane beside it, whole-row keys, a context
// menu, drag-out and copy of entries as files, a descending-order toggle,
// remembered column widths, and a status segment of its own. The list shows
// the opened archive's catalogue and follows it when it changes. The
// window's commands it offers stay the window's: its row menu holds the
// window's own extraction and saving actions, and it asks for the rest by
// its signals.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EntryDragOut.h"
#include "browse/EntryFilter.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;

namespace morvek::app {

class BrowserStatus;
class CatalogueModel;
class FoldingPane;
class FolderTreeModel;
class OpenedArchive;
class WindowSettings;

// The window's own actions the row menu offers as they are: one object each,
// enabled where the window enables its actions.
struct WindowRowActions {
    QAction* extractSelected;     // "Extract selected ..."
    QAction* extractWithFolders;  // "Extract with folders ..."
    QAction* exportPictures;      // "Export pictures ..."
    QAction* savePicture;         // "Save picture ..."
};

struct BrowserMenus {
    QMenu* view;
    QMenu* help;
};

// The row menu's own actions, enabled by the window with all the others.
struct BrowserRowActions {
    QAction* extractHere;  // "Extract here", next to the archive
    QAction* copyName;     // "Copy name"
    QAction* copyNames;    // "Copy names"
    QAction* openFolder;   // "Open containing folder"
};

class EntryBrowser final : public QObject {
    Q_OBJECT

public:
    // The View and Help menus, empty until a browser fills them.
    static BrowserMenus AddMenus(QMenuBar& bar);

    EntryBrowser(QTableView& list, CatalogueModel& model, const OpenedArchive& archive, WindowSettings& settings,
                 const WindowRowActions& windowActions, QWidget& window);
    ~EntryBrowser() override;

    // The list with the filter box above it and the folder pane beside it;
    // it goes where the list went.
    QWidget* Area() const { return area_; }
    void FillViewMenu(QMenu& view);
    void AddStatusSegment(QStatusBar& bar);
    const BrowserRowActions& RowActions() const { return rowActions_; }
    // More of the window's own actions in the row menu, after saving.
    void AddToRowMenu(const std::vector<QAction*>& actions);

    // The row that shows `entry`; when the filter or the folder hides it,
    // the filter is cleared, and then the entry's own folder chosen. None
    // for an entry the catalogue does not hold.
    std::optional<int> RowShowing(std::int32_t entry);

    // Puts `other` in the list's place in the panes, hidden: another view
    // of the rows that shows instead of the list.
    void PlaceBesideList(QWidget& other);

    // While the rows are compared with another archive: only the rows of
    // differences, within the filter and the folder, or all of them again.
    // Called again once a comparison's rows have come or gone.
    void ShowDifferencesOnly(bool on);

    // The chosen folder's path, "\" between names; empty for the root.
    std::string CurrentFolderPath() const;
    // The window closes: widths and choices are stored, dragged files go.
    void WindowCloses();

    // --- controls, for the window's tests ---------------------------------------
    QLineEdit* FilterBox() const { return filterBox_; }
    QTreeView* FolderPane() const { return folderPane_; }
    FolderTreeModel& Folders() const { return *folderModel_; }
    QCheckBox* DirectEntriesOnly() const { return directOnly_; }
    QToolButton* SearchAllFolders() const { return searchAllFolders_; }
    QToolButton* FolderToggle() const { return folderToggle_; }
    FoldingPane& FolderFold() const { return *folderFold_; }
    QAction* SortDescending() const { return sortDescending_; }
    QAction* FilterAction() const { return filterAction_; }
    QMenu* RowMenu() const { return rowMenu_; }
    QMenu* HeaderMenu() const { return headerMenu_; }
    BrowserStatus& Status() const { return *status_; }
    EntryDragOut& DragOut() { return dragOut_; }
    // What Ctrl+C puts on the clipboard and a drag carries: the selected
    // entries as files.
    QMimeData* SelectionAsFiles();

Q_SIGNALS:
    // A double-click on a row: its preview, brought to the front.
    void previewAsked();
    // Esc outside the filter box: the "esc" button's command.
    void brightnessResetAsked();
    // View -> Sort by: as a click on the column's header.
    void sortAsked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widgets, menus and wiring (EntryBrowserWidgets.cpp).
    void SetUpList();
    void BuildArea(QWidget& window);
    void BuildRowMenu(const WindowRowActions& windowActions);
    void BuildHeaderMenu();
    void ConnectEvents(QWidget& window);
    void FollowArchive();
    void RestoreSettings();

    // The archive's catalogue goes or changes: the rows let go of it first.
    void CatalogueGoes(bool anotherFollows);
    // A newly opened archive: every entry, from the root folder.
    void ShowOpenedArchive();
    // The same archive, changed: the order, the folder and the filter stay
    // (the folder while it is still there), changed entries are marked.
    void ShowChangedArchive();

    void ApplyFilter();
    void ShowFolder(std::int32_t folder);
    // The folder pane's current row is the chosen folder's.
    void MarkChosenFolder();
    bool CanTakeOut(const std::vector<std::int32_t>& entries) const;
    void DirectOnlyToggled(bool on);
    void ChooseFolder(std::int32_t folder);
    void SortDescendingToggled(bool on);
    void AfterRearrange();
    void QueueStatus();
    void ShowStatus();
    void ShowRowMenu(const QPoint& at);
    // Moves the current row to `row` and selects it (with Shift, the rows
    // from the anchor on); the preview follows the selection.
    void MoveToRow(int row, bool extend);
    void Escape();

    std::vector<std::int32_t> SelectedEntries() const;
    void CopyNames(bool all);
    void ExtractHere();
    void OpenContainingFolder();

    QTableView& list_;
    CatalogueModel& model_;
    const OpenedArchive& archive_;
    WindowSettings& settings_;
    QWidget& window_;
    EntryFilter filter_;
    EntryDragOut dragOut_;

    QWidget* area_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QSplitter* panes_ = nullptr;
    QWidget* folderSide_ = nullptr;
    QToolButton* folderToggle_ = nullptr;
    FoldingPane* folderFold_ = nullptr;
    QTreeView* folderPane_ = nullptr;
    FolderTreeModel* folderModel_ = nullptr;
    QCheckBox* directOnly_ = nullptr;
    QAction* filterAction_ = nullptr;
    // Offered while a filter searches one folder only.
    QToolButton* searchAllFolders_ = nullptr;
    QAction* showFolders_ = nullptr;
    QAction* sortDescending_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QMenu* headerMenu_ = nullptr;
    BrowserRowActions rowActions_{};
    // What stays of the list while the catalogue changes under it.
    std::optional<int> sortedBeforeChange_;
    std::string folderBeforeChange_;
    std::unique_ptr<BrowserStatus> status_;
    bool statusPending_ = false;
    int anchorRow_ = -1;
    bool differencesOnly_ = false;
};

}  // namespace morvek::app
