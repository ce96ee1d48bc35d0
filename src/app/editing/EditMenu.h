#pragma once
// The window's Edit menu and its archive saving: adding files, replacing an
// entry's bytes, importing a picture into an XMG or TM entry, renaming in
// place and deleting. Changes collect in the opened archive's plan until the
// archive is saved; meanwhile the archive shows its catalogue as planned
// (the list marks changed rows in italics) and the window's title starts
// with "*". The window decides what is enabled (its UpdateActions).

#include <QObject>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/ArchiveEditing.h"

class QAction;
class QMenu;
class QMenuBar;
class QSpinBox;
class QTableView;
class QWidget;

namespace morvek::app {

class CatalogueModel;
class EntryBrowser;
class FileDialogs;
class ListSelection;
class OpenedArchive;

struct EditActions {
    QMenu* Edit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* History1 = nullptr;
    QAction* Addfiles1 = nullptr;
    QAction* Replaceentry1 = nullptr;
    QAction* Importpicture1 = nullptr;
    QAction* Rename1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Savearchive1 = nullptr;
    QAction* Savearchiveas1 = nullptr;
};

class EditMenu final : public QObject {
public:
    // Edits `archive`; `imageNumber` is the picture control row's TM image
    // number, which an imported picture replaces.
    EditMenu(FileDialogs& dialogs, QTableView& list, CatalogueModel& model, const ListSelection& selection,
             EntryBrowser& browser, OpenedArchive& archive, const QSpinBox& imageNumber, QWidget& window);

    // The Edit menu goes before `before` on the bar; the two save commands go
    // into the File menu before its item `fileBefore`.
    void Build(QMenuBar& bar, QMenu& before, QMenu& file, QAction& fileBefore);
    const EditActions& Actions() const { return actions_; }

    // Before the archive goes (another opens, the window closes): changes
    // not saved are saved, dropped or kept as the person answers. False
    // when they stay and the archive with them.
    bool ChangesSettled();

    // --- the commands ---------------------------------------------------------------
    void AddfilesClick();
    // Adds the files under the folder chosen in the folder pane, each by its
    // file name; files that cannot be added are named in one message.
    void AddFiles(const std::vector<std::string>& paths);
    void ReplaceentryClick();
    void ImportpictureClick();
    // Opens the current row's name for editing in the list.
    void RenameClick();
    void DeleteClick();
    // The last change not saved is taken back, or the last one taken back
    // made again; History goes back or forth several steps at once.
    void UndoClick();
    void RedoClick();
    void HistoryClick();
    bool SavearchiveClick();
    bool SavearchiveasClick();

private:
    ArchiveEditing& Plan();
    const ArchiveEditing& Plan() const;
    void Connect();
    std::string StartFolder() const;
    // Shows the planned archive and selects the rows of these names (or,
    // when none is there, the row at `fallbackRow`).
    void ShowPlanned(const std::unordered_set<std::string>& select, int fallbackRow = -1);
    void SelectRows(const std::unordered_set<std::string>& names, int fallbackRow);
    void Rename(std::int32_t entry, const std::string& newName);
    bool SaveTo(const std::string& target);
    // The title's "*" while changes wait, and what Undo and Redo would do.
    void ShowTitleAndHistory();
    // Reports a refused change; true when there was none.
    static bool Done(const Result<void>& problem);

    FileDialogs& dialogs_;
    QTableView& list_;
    CatalogueModel& model_;
    const ListSelection& selection_;
    EntryBrowser& browser_;
    OpenedArchive& archive_;
    const QSpinBox& imageNumber_;
    QWidget& window_;
    EditActions actions_;
    QString baseTitle_;
};

}  // namespace morvek::app
