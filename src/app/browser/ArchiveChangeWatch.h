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

#include <string>

class QFileSystemWatcher;
class QTableView;

namespace morvek::app {

class CatalogueModel;
class ListSelection;
class OpenedArchive;

class ArchiveChangeWatch final : public QObject {
public:
    // Watches each archive `archive` opens (or saves and opens again); the
    // selection of `list` is kept across a reading again.
    ArchiveChangeWatch(OpenedArchive& archive, QTableView& list, const CatalogueModel& model,
                       const ListSelection& selection, QObject* parent);

    // Compares the file with the catalogue now, and reacts if it changed.
    void CheckNow();

private:
    void Watch(const std::string& path);
    void Changed();
    void ReadAgain();

    OpenedArchive& archive_;
    QTableView& list_;
    const CatalogueModel& model_;
    const ListSelection& selection_;
    std::string path_;
    QFileSystemWatcher* watcher_;
    QTimer settle_;  // a rewrite comes as several events; one check follows them
    bool toldUnsaved_ = false;
};

}  // namespace morvek::app
