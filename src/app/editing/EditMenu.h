#pragma once
// The window's Edit menu and its archive saving: adding files, replacing an
// entry's bytes, importing a picture into an XMG or TM entry, renaming in
// place and deleting. Changes collect in ArchiveEditing until the archive is
// saved; meanwhile the list shows the archive as planned, changed rows in
// italics, and the window's title starts with "*". The window decides what
// is enabled (its UpdateActions) and replaces its catalogue when asked.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/ArchiveEditing.h"
#include "formats/xarc/XArc.h"

class QAction;
class QMenu;
class QMenuBar;
class QTableView;
class QWidget;

namespace morvek::app {

class CatalogueModel;
class EntryBrowser;
class FileDialogs;
class ListSelection;

// What the Edit menu asks of the window.
struct EditHost {
    // Shows `planned` in place of the catalogue, changed entries marked,
    // keeping the sorting, the folder and the filter.
    std::function<void(TXArc planned, std::vector<std::uint8_t> changed)> showCatalogue;
    // Opens the archive at the path again, as "Open" does.
    std::function<void(const std::string&)> reopen;
    // The TM image number the picture control row asks for.
    std::function<int()> imageNumber;
    std::function<void()> updateActions;
    std::function<void(const std::function<void()>&)> guard;
};

struct EditActions {
    QMenu* Edit1 = nullptr;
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
    EditMenu(FileDialogs& dialogs, QTableView& list, CatalogueModel& model, const ListSelection& selection,
             EntryBrowser& browser, const TXArc& archive, QWidget& window, EditHost host);

    // The Edit menu goes before `before` on the bar; the two save commands go
    // into the File menu before its item `fileBefore`.
    void Build(QMenuBar& bar, QMenu& before, QMenu& file, QAction& fileBefore);
    const EditActions& Actions() const { return actions_; }

    // A newly opened archive (with `entries` entries): nothing is planned.
    void ArchiveOpened(const std::string& path, std::int32_t entries);
    bool ArchiveIsOpen() const { return editing_.ArchiveIsOpen(); }
    bool HasChanges() const { return editing_.HasChanges(); }
    bool HoldsUnsavedBytes(std::int32_t entry) const { return editing_.HoldsUnsavedBytes(entry); }
    // False, after telling why, when one of `entries` holds bytes not saved
    // yet, which extraction cannot reach.
    bool CanTakeOut(const std::vector<std::int32_t>& entries) const;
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
    bool SavearchiveClick();
    bool SavearchiveasClick();

private:
    void Connect();
    std::string StartFolder() const;
    // Shows the planned archive and selects the rows of these names (or,
    // when none is there, the row at `fallbackRow`).
    void ShowPlanned(const std::unordered_set<std::string>& select, int fallbackRow = -1);
    void SelectRows(const std::unordered_set<std::string>& names, int fallbackRow);
    void Rename(std::int32_t entry, const std::string& newName);
    bool SaveTo(const std::string& target);
    void ShowTitle();
    // Reports a refused change; true when there was none.
    static bool Done(const Result<void>& problem);

    FileDialogs& dialogs_;
    QTableView& list_;
    CatalogueModel& model_;
    const ListSelection& selection_;
    EntryBrowser& browser_;
    const TXArc& archive_;
    QWidget& window_;
    EditHost host_;
    ArchiveEditing editing_;
    EditActions actions_;
    QString baseTitle_;
};

}  // namespace morvek::app
