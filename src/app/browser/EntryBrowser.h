#pragma once
// The entry list as an archive browser, around the window's own list: a
// filter box above it, a folder pane beside it, whole-row keys, a context
// menu, drag-out and copy of entries as files, a descending-order toggle,
// remembered column widths, and a status segment of its own. The window's
// commands it offers stay the window's: its row menu holds the window's own
// extraction and saving actions, and it calls the rest through
// BrowserCommands.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EntryDragOut.h"
#include "browse/EntryFilter.h"
#include "formats/xarc/XArc.h"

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
class WindowSettings;

// The window's handlers the browser's menus and keys run; each is run
// through the window's error guard.
struct BrowserCommands {
    std::function<void()> preview;             // the selection handler
    std::function<void()> resetBrightness;     // the "esc" button
    // Whether these entries' bytes are in the archive file, so that they can
    // be taken out (changed entries are not, until the archive is saved).
    std::function<bool(const std::vector<std::int32_t>&)> canTakeOut;
    std::function<void(int column)> sortBy;    // a click on a column's header
    std::function<void(const std::function<void()>&)> guard;
    // The window's one place that enables every action, the row menu's too.
    std::function<void()> updateActions;
};

// The window's own actions the row menu offers as they are: one object each,
// enabled where the window enables its actions.
struct WindowRowActions {
    QAction* extractSelected;     // "Extract selected ..."
    QAction* extractWithFolders;  // "Extract with folders ..."
    QAction* savePicture;         // "Save picture ..."
};

struct BrowserMenus {
    QMenu* view;
    QMenu* help;
};

class EntryBrowser final : public QObject {
public:
    // The View and Help menus, empty until a browser fills them.
    static BrowserMenus AddMenus(QMenuBar& bar);

    EntryBrowser(QTableView& list, CatalogueModel& model, const TXArc& archive, WindowSettings& settings,
                 std::function<std::string()> archivePath, const WindowRowActions& windowActions, QWidget& window);
    ~EntryBrowser() override;

    // The list with the filter box above it and the folder pane beside it;
    // it goes where the list went.
    QWidget* Area() const { return area_; }
    void FillViewMenu(QMenu& view);
    void AddStatusSegment(QStatusBar& bar);
    void SetCommands(BrowserCommands commands) { commands_ = std::move(commands); }
    // Enables the row menu's own actions for the selection and the archive.
    void UpdateRowActions();

    // The list has been filled from a newly opened archive.
    void ArchiveFilled();
    // The list has been filled again from the same archive, changed: the
    // folder at `folderPath` stays chosen while it is still there.
    void ArchiveRefilled(const std::string& folderPath);
    // The chosen folder's path, "\" between names; empty for the root.
    std::string CurrentFolderPath() const;
    // The catalogue goes before the widgets do: the folder pane lets go of it.
    void ArchiveGoes();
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widgets, menus and wiring (EntryBrowserWidgets.cpp).
    void SetUpList();
    void BuildArea(QWidget& window);
    void BuildRowMenu(const WindowRowActions& windowActions);
    void BuildHeaderMenu();
    void ConnectEvents(QWidget& window);
    void RestoreSettings();

    void ApplyFilter();
    void ShowFolder(std::int32_t folder);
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
    void Run(const std::function<void()>& command);

    std::vector<std::int32_t> SelectedEntries() const;
    void CopyNames(bool all);
    void ExtractHere();
    void OpenContainingFolder();

    QTableView& list_;
    CatalogueModel& model_;
    const TXArc& archive_;
    WindowSettings& settings_;
    std::function<std::string()> archivePath_;
    QWidget& window_;
    BrowserCommands commands_;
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
    QAction* rowExtractHere_ = nullptr;
    QAction* rowCopyName_ = nullptr;
    QAction* rowCopyNames_ = nullptr;
    QAction* rowOpenFolder_ = nullptr;
    std::unique_ptr<BrowserStatus> status_;
    bool statusPending_ = false;
    int anchorRow_ = -1;
};

}  // namespace morvek::app
