#pragma once
// File -> "Open folder ...": every archive below a game's folder, listed in
// a pane of their own beside the entry list, each with its number of entries
// and its bytes. Choosing one opens it in the window as File -> Open does, so
// the list, the previews, extraction and editing work on it as on any
// archive. Archives that cannot be read, or whose catalogues are damaged,
// are marked, with the reader's words as their tool tip; nothing is asked
// while the folder opens. The catalogues are read on worker threads while
// the window goes on, and only their summaries are kept.

#include <QObject>

#include <string>
#include <vector>

#include "browse/ArchiveFolder.h"

class QAction;
class QMenu;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace morvek::app {

class FileDialogs;
class OpenedArchive;
class WindowSettings;

class GameFolderPane final : public QObject {
    Q_OBJECT

public:
    // Adds "Open folder ..." to `fileMenu` before `before`.
    GameFolderPane(QMenu& fileMenu, QAction* before, FileDialogs& dialogs, WindowSettings& settings,
                   const OpenedArchive& archive, QStatusBar& status, QWidget& window);
    ~GameFolderPane() override;

    QAction* Action() const { return action_; }
    // The pane, hidden until a folder is open.
    QTreeWidget* Pane() const { return pane_; }
    // The folder open; empty while none is.
    const std::string& Folder() const { return folder_; }

    struct Listed {
        std::string relativePath;
        std::string path;  // empty for a place below the folder that could not be entered
        bool readable = false;
        bool damaged = false;  // marked: its reader told of trouble
    };
    // The archives listed, in the pane's order.
    const std::vector<Listed>& Archives() const { return listed_; }

    // Lists the archives below `folder` and opens the first that can be
    // read. A folder that cannot be read at all is told; the pane then
    // stays as it was.
    void OpenFolder(const std::string& folder);

Q_SIGNALS:
    // A person chose this archive in the pane.
    void archiveChosen(const std::string& path);

private:
    struct ReadFolder {
        ArchiveFolderScan scan;
        std::vector<ArchiveSummary> archives;
    };

    void AskForFolder();
    ReadFolder Read(const std::string& folder);
    void List(const std::string& folder, const ReadFolder& read);
    const Listed* FirstToOpen() const;
    void Chosen(QTreeWidgetItem* item);
    // The row of the archive open is the current one, or none is.
    void FollowArchive();

    FileDialogs& dialogs_;
    WindowSettings& settings_;
    const OpenedArchive& archive_;
    QStatusBar& status_;
    QWidget& window_;
    QAction* action_ = nullptr;
    QTreeWidget* pane_ = nullptr;
    std::string folder_;
    std::vector<Listed> listed_;  // in the pane's row order
};

}  // namespace morvek::app
