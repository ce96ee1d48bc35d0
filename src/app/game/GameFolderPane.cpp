/*
 * Lists the archives below a chosen folder in a tree beside the window and tells the window which
 * one to open. OpenFolder gets everything from Read, which returns only after BackgroundWork has
 * run the scan and summaries, then List rebuilds listed_ and the tree in step, so a row's index is
 * its index in listed_. Choosing a row emits archiveChosen, and FollowArchive, run when the open
 * archive changes and after each choice, moves the current row to the archive really open. List
 * and FollowArchive block the tree's signals so their own changes are never taken as a choice.
 */
#include "GameFolderPane.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>

#include "_MyFunc/UserEvents.h"
#include "browse/ArchiveFolder.h"
#include "browser/FolderTreeModel.h"
#include "document/OpenedArchive.h"
#include "qtsupport/BackgroundWork.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/WindowSettings.h"

namespace morvek::app {

namespace {

// Column order of the tree; ColumnCount sets how many it has.
enum Column { ArchiveColumn, EntriesColumn, BytesColumn, ColumnCount };

constexpr int kProgressEveryMs = 100;
// How long, in milliseconds, the status bar keeps the archive count after a folder opens.
constexpr int kNoteShownMs = 5000;

// Why an archive is marked: the reason it could not be read, or what its
// reader told of its damaged catalogue, one message a line.
QString TroubleOf(const ArchiveSummary& loaded)
{
    QStringList lines;
    // An unreadable archive starts with its problem, then any notices follow; an empty result
    // leaves the row unmarked.
    if (!loaded.readable)
        lines << QString::fromStdString(loaded.problem);
    // The first callable does nothing, so only the text messages become lines.
    loaded.notices.ForEach([] {}, [&](const std::string& text) { lines << QString::fromStdString(text); });
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

GameFolderPane::GameFolderPane(QMenu& fileMenu, QAction* before, FileDialogs& dialogs, WindowSettings& settings,
                               const OpenedArchive& archive, QStatusBar& status, QWidget& window)
    : QObject(&window),
      dialogs_(dialogs),
      settings_(settings),
      archive_(archive),
      status_(status),
      window_(window)
{
    action_ = new QAction(QStringLiteral("Open folder ..."), this);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    fileMenu.insertAction(before, action_);
    connect(action_, &QAction::triggered, this, [this] { AskForFolder(); });

    pane_ = new QTreeWidget(&window);
    pane_->setObjectName(QStringLiteral("GameFolderPane"));
    pane_->setAccessibleName(QStringLiteral("Archives of the folder"));
    pane_->setColumnCount(ColumnCount);
    pane_->setHeaderLabels({QStringLiteral("Archive"), QStringLiteral("Entries"), QStringLiteral("Size")});
    pane_->setRootIsDecorated(false);
    pane_->setUniformRowHeights(true);
    // Eliding on the left keeps the end of a long relative path, the archive's own name, in view.
    pane_->setTextElideMode(Qt::ElideLeft);
    pane_->header()->setStretchLastSection(false);
    pane_->header()->setSectionResizeMode(ArchiveColumn, QHeaderView::Stretch);
    pane_->header()->setSectionResizeMode(EntriesColumn, QHeaderView::ResizeToContents);
    pane_->header()->setSectionResizeMode(BytesColumn, QHeaderView::ResizeToContents);
    // Hidden until List shows it for the first folder.
    pane_->hide();
    connect(pane_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { Chosen(item); });
    // Each time an archive opens, the current row follows it.
    connect(&archive_, &OpenedArchive::opened, this, [this] { FollowArchive(); });
}

GameFolderPane::~GameFolderPane() = default;

void GameFolderPane::AskForFolder()
{
    // The dialog starts in the folder last open, or in CurrentFolder while none is.
    const std::optional<std::string> chosen =
        dialogs_.ChooseFolder("Open folder", folder_.empty() ? CurrentFolder() : folder_);
    if (chosen)
        OpenFolder(*chosen);
}

// Reads the folder's archives on worker threads; meanwhile the status bar
// counts them.
GameFolderPane::ReadFolder GameFolderPane::Read(const std::string& folder)
{
    ReadFolder read;
    // Shared with the work: found is set once the scan has listed the archives, and done is given
    // to SummariseArchives as its progress count; the timer reads both.
    std::atomic<std::size_t> found = 0, done = 0;
    const QString below = QStringLiteral(" below ") + ToQtPath(folder);
    status_.showMessage(QStringLiteral("Looking for archives") + below + QStringLiteral(" ..."));
    QTimer progress;
    progress.setInterval(kProgressEveryMs);
    connect(&progress, &QTimer::timeout, this, [&] {
        // Nothing new is shown until the scan has found archives; with done at 2 and found at 10
        // the bar reads "Reading archive 3 of 10 below" and the folder.
        if (found > 0)
            status_.showMessage(QStringLiteral("Reading archive ") + QString::number(done + 1) +
                                QStringLiteral(" of ") + QString::number(found) + below + QStringLiteral(" ..."));
    });
    progress.start();
    // std::max keeps at least one thread.
    const unsigned threads = static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
    BackgroundWork().Run([&] {
        read.scan = FindArchives(folder);
        found = read.scan.archives.size();
        read.archives = SummariseArchives(read.scan.archives, threads, &done);
    });
    status_.clearMessage();
    return read;
}

void GameFolderPane::OpenFolder(const std::string& folder)
{
    const ReadFolder read = Read(folder);
    // A problem with an empty relative path is the folder itself; it is told and nothing is
    // listed, so the pane keeps what it had.
    for (const FolderProblem& problem : read.scan.problems)
        if (problem.relativePath.empty()) {
            ShowMessage("Cannot open the folder '" + folder + "': " + problem.reason);
            return;
        }
    List(folder, read);
    status_.showMessage(QString::number(read.archives.size()) + QStringLiteral(" archives below ") + ToQtPath(folder),
                        kNoteShownMs);
    // Chosen after List, since FirstToOpen reads listed_; when no archive is readable nothing is
    // opened.
    if (const Listed* first = FirstToOpen())
        Q_EMIT archiveChosen(first->path);
    // After its first archive: Recent offers the folder first.
    settings_.RememberRecent(folder);
}

// Each archive with its entries and bytes, those in trouble marked; then the
// places below the folder that could not be entered.
void GameFolderPane::List(const std::string& folder, const ReadFolder& read)
{
    // Without the blocker, clearing and refilling would fire currentItemChanged and open an
    // archive.
    const QSignalBlocker quiet(pane_);
    folder_ = folder;
    listed_.clear();
    pane_->clear();
    const auto add = [&](const std::string& relativePath, const QString& trouble) {
        auto* item = new QTreeWidgetItem(pane_, {ToQtPath(relativePath)});
        item->setTextAlignment(EntriesColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(BytesColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (!trouble.isEmpty()) {
            item->setIcon(ArchiveColumn, pane_->style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setToolTip(ArchiveColumn, trouble);
        }
        return item;
    };
    for (const ArchiveSummary& archive : read.archives) {
        const QString trouble = TroubleOf(archive);
        QTreeWidgetItem* item = add(archive.where.relativePath, trouble);
        if (archive.readable) {
            item->setText(EntriesColumn, QString::number(archive.entries));
            item->setText(BytesColumn, ReadableSize(archive.bytes));
        }
        // Pushed in step with the rows; damaged means the row got a warning mark.
        listed_.push_back({archive.where.relativePath, archive.where.path, archive.readable, !trouble.isEmpty()});
    }
    for (const FolderProblem& problem : read.scan.problems) {
        add(problem.relativePath, QString::fromStdString(problem.reason));
        // Places that could not be entered follow the archives, with no path and not readable, so
        // choosing them opens nothing.
        listed_.push_back({problem.relativePath, {}, false, true});
    }
    pane_->show();
}

// The first archive in good order opens, so that opening a folder asks
// nothing; a damaged one only when nothing else can be read.
const GameFolderPane::Listed* GameFolderPane::FirstToOpen() const
{
    // With a damaged A, an unreadable B and a clean C listed, C is returned; with only A and B, A
    // is.
    const Listed* fallback = nullptr;
    for (const Listed& archive : listed_) {
        if (archive.readable && !archive.damaged)
            return &archive;
        if (archive.readable && !fallback)
            fallback = &archive;
    }
    return fallback;
}

void GameFolderPane::Chosen(QTreeWidgetItem* item)
{
    const int row = item ? pane_->indexOfTopLevelItem(item) : -1;
    // No item, an unreadable row, or the archive already open emits nothing.
    if (row < 0 || !listed_[static_cast<std::size_t>(row)].readable ||
        listed_[static_cast<std::size_t>(row)].path == archive_.Path())
        return;
    Q_EMIT archiveChosen(listed_[static_cast<std::size_t>(row)].path);
    // Kept when the window did not open it (changes waiting, a question
    // answered with Cancel): the pane shows what is open.
    QTimer::singleShot(0, this, [this] { FollowArchive(); });
}

void GameFolderPane::FollowArchive()
{
    const QSignalBlocker quiet(pane_);
    // The empty-path test keeps rows without a path from matching an empty Path().
    const auto open = std::find_if(listed_.begin(), listed_.end(),
                                   [&](const Listed& one) { return !one.path.empty() && one.path == archive_.Path(); });
    if (open == listed_.end()) {
        // With no row matching, nothing is current, so a later click on any row still counts as a
        // change.
        pane_->setCurrentItem(nullptr);
        pane_->clearSelection();
        return;
    }
    QTreeWidgetItem* item = pane_->topLevelItem(static_cast<int>(open - listed_.begin()));
    pane_->setCurrentItem(item);
    pane_->scrollToItem(item);
}

}  // namespace morvek::app
