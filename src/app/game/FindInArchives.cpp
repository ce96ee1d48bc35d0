/*
 * Runs a search across the listed archives on one worker thread and moves its finds into the pane
 * on the window's thread. Start gathers the archives and the request, resets the shared state
 * under the mutex and launches Search, which walks the archives in order and calls SearchArchive
 * for each; every match or failure passes through HandOver into found_. A timer calls TakeFound
 * every 100 ms to swap found_ out under the lock, turn it into rows and update the summary, and
 * once the worker reports it has finished, TakeFound joins it and stops the timer. Stop sets
 * stopAsked_, joins, then takes what is left, so the worker never reads searched_ while Start
 * replaces it.
 */
#include "FindInArchives.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "GameFolderPane.h"
#include "_MyFunc/SafeFiles.h"
#include "browse/ContentSearch.h"
#include "browse/NamePattern.h"
#include "document/OpenedArchive.h"
#include "qtsupport/QtPaths.h"

namespace morvek::app {

namespace {

// Column order of the results tree. TakeFound and Chosen keep the archive index as user data on
// ArchiveColumn and the entry index on EntryColumn.
enum Column { ArchiveColumn, EntryColumn, SizeColumn, OffsetColumn, ContextColumn, ColumnCount };

// Enough for anyone to read through; a search finding more says so and stops.
constexpr std::size_t kMostMatches = 100'000;
// Bytes shown on each side of a content match.
constexpr std::size_t kContextBytes = 32;
// How often, in milliseconds, the timer moves the worker's finds into the tree and refreshes the
// summary.
constexpr int kTakeEveryMs = 100;

// The bytes around a match as one line: printable ASCII as it is, every
// other byte as a dot.
std::string ContextLine(int fd, std::uint64_t entryStart, std::int64_t entrySize, std::uint64_t offset)
{
    // The match's length is not known here, so the window runs from up to kContextBytes before the
    // match start to 2 * kContextBytes after it, clipped to the entry's end. Offset 10 in a
    // 1000-byte entry gives bytes 0 to 74; offset 500 gives 468 to 564.
    const std::uint64_t from = offset > kContextBytes ? offset - kContextBytes : 0;
    const std::uint64_t to = std::min<std::uint64_t>(static_cast<std::uint64_t>(entrySize), offset + 2 * kContextBytes);
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    // The offsets are relative to the entry, so its start in the archive is added; pread leaves
    // the descriptor's position alone. A short read keeps only the bytes got, and an error gives
    // an empty line.
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(entryStart + from));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // Where char is signed, bytes above 0x7F are negative and so also fall under the first test.
    for (char& c : bytes)
        if (c < 0x20 || c > 0x7E)
            c = '.';
    return bytes;
}

}  // namespace

// The object is parented to the window so it goes with it. The timer is created here but only runs
// between Start and the end of a search.
FindInArchives::FindInArchives(QMenu& menu, const GameFolderPane& game, const OpenedArchive& archive,
                               QMainWindow& window)
    : QObject(&window),
      game_(game),
      archive_(archive)
{
    action_ = menu.addAction(QStringLiteral("Find in all archives ..."));
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(action_, &QAction::triggered, this, [this] { ShowPane(); });
    BuildPane(window);
    taking_ = new QTimer(this);
    taking_->setInterval(kTakeEveryMs);
    connect(taking_, &QTimer::timeout, this, [this] { TakeFound(); });
}

// The widgets may be gone already: the worker is only stopped.
FindInArchives::~FindInArchives()
{
    // Unlike Stop, TakeFound is not called afterwards, because it would touch those widgets.
    stopAsked_ = true;
    if (worker_.joinable())
        worker_.join();
}

void FindInArchives::BuildPane(QMainWindow& window)
{
    dock_ = new QDockWidget(QStringLiteral("Find in all archives"), &window);
    dock_->setObjectName(QStringLiteral("FindInArchives"));
    auto* pane = new QWidget(dock_);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    text_ = new QLineEdit(pane);
    text_->setPlaceholderText(QStringLiteral("Text or name pattern to find"));
    text_->setAccessibleName(QStringLiteral("Find"));
    text_->setClearButtonEnabled(true);
    looking_ = new QComboBox(pane);
    looking_->addItems({QStringLiteral("Names"), QStringLiteral("Contents")});
    looking_->setAccessibleName(QStringLiteral("Look for"));
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), pane);
    utf16_ = new QCheckBox(QStringLiteral("Also UTF-16"), pane);
    find_ = new QPushButton(QStringLiteral("Find"), pane);
    stop_ = new QPushButton(QStringLiteral("Stop"), pane);
    stop_->setEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{looking_, matchCase_, utf16_, find_, stop_})
        row->addWidget(control);
    // The text box goes in first, with stretch 1, so it takes the row's spare width while the
    // other controls keep their size.
    row->insertWidget(0, text_, 1);
    layout->addLayout(row);
    results_ = new QTreeWidget(pane);
    results_->setAccessibleName(QStringLiteral("Matches"));
    results_->setColumnCount(ColumnCount);
    results_->setHeaderLabels({QStringLiteral("Archive"), QStringLiteral("Entry"), QStringLiteral("Size"),
                               QStringLiteral("Offset"), QStringLiteral("Context")});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    for (const auto& [column, width] : {std::pair{ArchiveColumn, 130}, std::pair{EntryColumn, 220},
                                        std::pair{SizeColumn, 70}, std::pair{OffsetColumn, 70}})
        results_->setColumnWidth(column, width);
    layout->addWidget(results_, 1);
    summary_ = new QLabel(pane);
    layout->addWidget(summary_);
    dock_->setWidget(pane);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock_);
    // The dock starts hidden until ShowPane.
    dock_->hide();

    // Content options mean nothing for names.
    const auto showOptions = [this] {
        // The combo's index is compared with Looking, so the items added above must stay in the
        // enum's order.
        const bool content = looking_->currentIndex() == static_cast<int>(Looking::ForContent);
        matchCase_->setEnabled(content);
        utf16_->setEnabled(content);
    };
    // Run once so the check boxes start in the state of the first selection.
    showOptions();
    connect(looking_, &QComboBox::currentIndexChanged, this, showOptions);
    connect(text_, &QLineEdit::returnPressed, this, [this] { Start(); });
    connect(find_, &QPushButton::clicked, this, [this] { Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(results_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Chosen(item); });
}

void FindInArchives::ShowPane()
{
    dock_->show();
    dock_->raise();
    text_->setFocus();
    // With the old text selected, typing replaces it.
    text_->selectAll();
}

std::vector<FindInArchives::Searched> FindInArchives::ArchivesToSearch() const
{
    std::vector<Searched> archives;
    // Only the folder pane's readable archives are searched, in its order; the archive open is
    // searched alone, shown by its file name, only when the pane lists no readable archive.
    for (const GameFolderPane::Listed& listed : game_.Archives())
        if (listed.readable)
            archives.push_back({listed.relativePath, listed.path});
    if (archives.empty() && archive_.IsOpen())
        archives.push_back({FileNamePart(archive_.Path()), archive_.Path()});
    return archives;
}

void FindInArchives::Start()
{
    // Any running worker, which reads searched_ and the shared fields, is joined before they are
    // replaced below; its last finds are still listed, then cleared.
    Stop();
    results_->clear();
    matches_ = 0;
    Request request{text_->text().toStdString(), static_cast<Looking>(looking_->currentIndex()),
                    matchCase_->isChecked(), utf16_->isChecked()};
    searched_ = ArchivesToSearch();
    // Empty text or no archive says why and returns before a worker starts, leaving both buttons
    // as they were.
    if (request.text.empty() || searched_.empty()) {
        summary_->setText(searched_.empty() ? QStringLiteral("Open an archive or a folder first")
                                            : QStringLiteral("Type what to find"));
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        found_.clear();
        handedOver_ = 0;
        tooMany_ = false;
        archivesDone_ = 0;
        finished_ = false;
    }
    // Cleared only after Stop's join, since a stop or an earlier overflow leaves it set.
    stopAsked_ = false;
    find_->setEnabled(false);
    stop_->setEnabled(true);
    summary_->setText(QStringLiteral("Searching ..."));
    // The request is captured by value, so changes in the box after Start do not reach the running
    // search.
    worker_ = std::thread([this, request] { Search(request); });
    taking_->start();
}

void FindInArchives::Stop()
{
    if (!worker_.joinable())
        return;
    stopAsked_ = true;
    worker_.join();
    TakeFound();
}

void FindInArchives::Search(const Request& request)
{
    // The stop flag is read before each archive. archivesDone_ counts every archive visited,
    // failed ones too, for the progress and stop summaries.
    for (std::size_t a = 0; a < searched_.size() && !stopAsked_; ++a) {
        SearchArchive(a, request);
        const std::lock_guard lock(mutex_);
        ++archivesDone_;
    }
    // finished_ is set after a stop as well, which lets TakeFound join and wind up.
    const std::lock_guard lock(mutex_);
    finished_ = true;
}

void FindInArchives::SearchArchive(std::size_t index, const Request& request)
{
    const Searched& searched = searched_[index];
    // A catalogue that cannot be loaded becomes one Found with entry -1 carrying the reason, and
    // none of its entries are looked at.
    LoadedCatalogue loaded = LoadCatalogue(searched.path);
    if (!loaded.catalogue) {
        HandOver({index, -1, {}, 0, std::nullopt, loaded.catalogue.Reason()});
        return;
    }
    const TXArc& catalogue = *loaded.catalogue;
    // Builds a match from the entry's index, name and catalogue size; it returns HandOver's
    // answer, false once the match limit is reached, which ends the walk.
    const auto entryFound = [&](std::size_t entry, std::optional<std::uint64_t> offset, std::string context) {
        return HandOver({index, static_cast<std::int32_t>(entry), std::string(catalogue.FileName(entry)),
                         catalogue.Entries[entry].Size, offset, std::move(context)});
    };
    if (request.looking == Looking::ForNames) {
        // For names, the pattern marks matching entries, which are handed over in entry order
        // until a stop or a refusal.
        const std::vector<std::uint8_t> marks = NamePattern(request.text).MarkMatches(catalogue);
        for (std::size_t entry = 0; entry < marks.size() && !stopAsked_; ++entry)
            if (marks[entry] && !entryFound(entry, std::nullopt, {}))
                return;
        return;
    }
    // The archive is opened a second time only to read context around content matches; if this
    // fails, matches are still listed with an empty context.
    const FileHandle file(open(searched.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const std::vector<std::uint64_t> starts = EntryStarts(catalogue);
    // Searches every entry of the catalogue with their starts; the callback gets each match with
    // its entry and entry-relative offset, and &stopAsked_ lets the search end early.
    const Result<void> searchedAll = SearchEntries(
        searched.path, catalogue, starts, 0, catalogue.Entries.size(),
        ContentPattern({request.text, request.matchCase, request.utf16}), false,
        [&](const ContentMatch& match) {
            return entryFound(match.entry, match.offset,
                              file.IsOpen() ? ContextLine(file.Fd(), starts[match.entry],
                                                          catalogue.Entries[match.entry].Size, match.offset)
                                            : std::string());
        },
        &stopAsked_);
    // A failed content search adds one warning row after any matches already handed over.
    if (searchedAll.Failed())
        HandOver({index, -1, {}, 0, std::nullopt, searchedAll.Reason()});
}

bool FindInArchives::HandOver(Found found)
{
    const std::lock_guard lock(mutex_);
    // At exactly kMostMatches counted matches the next find, match or failure, is refused and
    // dropped, and both flags are set so the worker stops and the summary names the limit.
    if (handedOver_ == kMostMatches) {
        tooMany_ = true;
        stopAsked_ = true;
        return false;
    }
    // Failure rows are listed but do not count toward the limit.
    handedOver_ += found.entry >= 0 ? 1 : 0;
    found_.push_back(std::move(found));
    return true;
}

void FindInArchives::TakeFound()
{
    std::vector<Found> found;
    std::size_t done = 0;
    bool finished = false;
    bool tooMany = false;
    {
        const std::lock_guard lock(mutex_);
        // Swapping empties found_ in one step; the rows are built after the lock is released, so
        // the worker is not held up by the tree.
        found.swap(found_);
        done = archivesDone_;
        finished = finished_;
        tooMany = tooMany_;
    }
    QList<QTreeWidgetItem*> rows;
    for (Found& one : found) {
        const Searched& archive = searched_[one.archive];
        auto* row = new QTreeWidgetItem({ToQtPath(archive.shownAs), ToQtPath(one.name)});
        // A failure row has no entry name; its reason goes in the context column and the archive's
        // tool tip, beside a warning icon.
        if (one.entry < 0) {
            row->setIcon(ArchiveColumn, results_->style()->standardIcon(QStyle::SP_MessageBoxWarning));
            row->setText(ContextColumn, QString::fromStdString(one.context));
            row->setToolTip(ArchiveColumn, QString::fromStdString(one.context));
        } else {
            ++matches_;
            row->setText(SizeColumn, QString::number(one.size));
            if (one.offset)
                row->setText(OffsetColumn, QString::number(*one.offset));
            // Latin-1 is enough, since ContextLine leaves only printable ASCII and dots.
            row->setText(ContextColumn, QString::fromLatin1(one.context));
            row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(OffsetColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The indices ride on the row for Chosen; failure rows carry entry -1.
        row->setData(ArchiveColumn, Qt::UserRole, static_cast<qulonglong>(one.archive));
        row->setData(EntryColumn, Qt::UserRole, one.entry);
        rows.append(row);
    }
    results_->addTopLevelItems(rows);

    const QString count =
        QString::number(matches_) + (matches_ == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"));
    // While the worker has not set finished_, only the count and progress are shown; with done at
    // 2 of 5 archives it reads "searching archive 3 of 5".
    const bool running = worker_.joinable() && !finished;
    if (running) {
        summary_->setText(count + QStringLiteral(", searching archive ") + QString::number(done + 1) +
                          QStringLiteral(" of ") + QString::number(searched_.size()) + QStringLiteral(" ..."));
        return;
    }
    // When Stop has already joined, joinable is false and this is skipped; otherwise the worker
    // has set finished_, its last step.
    if (worker_.joinable())
        worker_.join();
    taking_->stop();
    find_->setEnabled(true);
    stop_->setEnabled(false);
    const QString archives = QString::number(searched_.size()) +
                             (searched_.size() == 1 ? QStringLiteral(" archive") : QStringLiteral(" archives"));
    // The limit is checked first, since reaching it also sets stopAsked_.
    if (tooMany)
        summary_->setText(count + QStringLiteral(" shown; the search stopped there"));
    else if (stopAsked_)
        summary_->setText(count + QStringLiteral("; stopped after ") + QString::number(done) + QStringLiteral(" of ") +
                          archives);
    else
        summary_->setText(count + QStringLiteral(" in ") + archives);
}

void FindInArchives::Chosen(QTreeWidgetItem* item)
{
    const std::int32_t entry = item->data(EntryColumn, Qt::UserRole).toInt();
    const auto archive = static_cast<std::size_t>(item->data(ArchiveColumn, Qt::UserRole).toULongLong());
    // Only match rows whose archive index lies inside the current list ask for their entry;
    // failure rows are ignored.
    if (entry >= 0 && archive < searched_.size())
        Q_EMIT matchChosen(searched_[archive].path, entry);
}

}  // namespace morvek::app
