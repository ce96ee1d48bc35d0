#pragma once
// Notices when the opened archive changes on disk (another program rewrote,
// replaced, grew or cut it) and reads it again, keeping the selected entries
// by name, after saying so. Bytes are never read through the old catalogue
// meanwhile: every read checks the file against it (see StateOfArchive); this
// class only brings the window up to date. It acts from the window's own
// event loop, never inside a running command, and leaves an archive with
// unsaved changes alone (saving them will then be refused).

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "formats/xarc/XArc.h"

class QFileSystemWatcher;
class QTableView;

namespace morvek::app {

class CatalogueModel;
class ListSelection;

class ArchiveChangeWatch final : public QObject {
public:
    struct Window {
        const TXArc& archive;  // the catalogue shown
        QTableView& list;
        const CatalogueModel& model;
        const ListSelection& selection;
        std::function<bool()> hasUnsavedChanges;
        std::function<void(const std::string&)> open;  // opens an archive as the Open command does
    };

    ArchiveChangeWatch(Window window, QObject* parent);

    // The archive at `path` has just been opened (or saved and opened again).
    void Watch(const std::string& path);
    // Compares the file with the catalogue now, and reacts if it changed.
    void CheckNow();

private:
    void Changed();
    bool CommandRunning() const;
    void ReadAgain();

    Window window_;
    std::string path_;
    QFileSystemWatcher* watcher_;
    QTimer settle_;  // a rewrite comes as several events; one check follows them
    bool toldUnsaved_ = false;
};

}  // namespace morvek::app
