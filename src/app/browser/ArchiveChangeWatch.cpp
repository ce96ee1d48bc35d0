/*
 * Reads the opened archive again after it changes on disk, keeping the user's selection by entry
 * name. Each time OpenedArchive emits opened, Watch points the file watcher at the archive and at
 * its folder. Change signals restart a short single-shot timer, so a burst of writes leads to one
 * CheckNow. CheckNow waits while a command runs and leaves an archive with unsaved edits alone.
 * Otherwise ReadAgain reopens the file and selects the same entries again.
 */
#include "ArchiveChangeWatch.h"

#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QTableView>

#include <filesystem>
#include <vector>

#include "CatalogueModel.h"
#include "ListSelection.h"
#include "_MyFunc/UserEvents.h"
#include "document/OpenedArchive.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/QtPaths.h"

namespace morvek::app {

namespace {

// The quiet time in milliseconds after the last change signal before the file is checked.
constexpr int kSettleMs = 200;

}  // namespace

ArchiveChangeWatch::ArchiveChangeWatch(OpenedArchive& archive, QTableView& list, const CatalogueModel& model,
                                       const ListSelection& selection, QObject* parent)
    : QObject(parent),
      archive_(archive),
      list_(list),
      model_(model),
      selection_(selection),
      watcher_(new QFileSystemWatcher(this))
{
    connect(&archive_, &OpenedArchive::opened, this, [this] { Watch(archive_.Path()); });
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { CheckNow(); });
    // An archive replaced by a rename drops out of the watch: its folder
    // tells when a file of that name is back.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
}

void ArchiveChangeWatch::Watch(const std::string& path)
{
    // Drops the previous archive's file and folder before the new ones are added.
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    path_ = path;
    // Each newly watched archive may show the unsaved-changes message once.
    toldUnsaved_ = false;
    const std::filesystem::path file(path);
    watcher_->addPath(ToQtPath(path));
    // A bare file name has no parent path, so the working folder "." is watched.
    watcher_->addPath(ToQtPath(file.has_parent_path() ? file.parent_path().string() : "."));
}

void ArchiveChangeWatch::Changed()
{
    // Puts the file back in the watch once it exists again after a rename.
    if (!path_.empty() && !watcher_->files().contains(ToQtPath(path_)))
        watcher_->addPath(ToQtPath(path_));
    settle_.start();
}

// Reading the archive again would pull the catalogue from under a running
// extraction, preview or drag, each of which waits in a loop of its own, or
// under an open dialog.
void ArchiveChangeWatch::CheckNow()
{
    if (path_.empty() || StateOfArchive(path_, archive_.Catalogue()) == ArchiveState::AsRead)
        return;
    if (CommandRunning()) {
        // Tries again after another quiet period instead of dropping the change.
        settle_.start();
        return;
    }
    if (archive_.Edits().HasChanges()) {
        // The message is shown only once per watched archive, however often it changes.
        if (!toldUnsaved_)
            ShowMessage("The archive '" + FileNamePart(path_) +
                        "' changed on disk. Your unsaved changes are kept; save them as another archive.");
        toldUnsaved_ = true;
        return;
    }
    ReadAgain();
}

void ArchiveChangeWatch::ReadAgain()
{
    // Names are taken before reopening, because entry numbers belong to the old catalogue.
    std::vector<std::string> selected;
    for (const std::int32_t entry : selection_.EntriesInDisplayOrder())
        selected.emplace_back(archive_.Catalogue().FileName(static_cast<std::size_t>(entry)));
    // A copy, because opening emits opened and its handler assigns path_ again.
    const std::string path = path_;
    RunGuarded([&] { archive_.Open(path); });
    QItemSelection rows;
    for (const std::string& name : selected)
        if (const std::optional<int> row = selection_.RowNamed(name))
            rows.select(model_.index(*row, 0), model_.index(*row, model_.columnCount() - 1));
    if (!rows.isEmpty()) {
        list_.setCurrentIndex(rows.indexes().front());
        // ClearAndSelect replaces any selection left from before with the rows found.
        list_.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    ShowMessage("The archive '" + FileNamePart(path) + "' changed on disk and was read again.");
}

}  // namespace morvek::app
