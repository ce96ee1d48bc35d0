#include "EntryExtraction.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>

#include "_MyFunc/UserEvents.h"
#include "qtsupport/GuiThreadEvents.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

// Runs beyond these show the progress dialog (after a short moment).
constexpr std::size_t kProgressFromEntries = 20;
constexpr std::int64_t kProgressFromBytes = std::int64_t{64} << 20;

double MiB(std::int64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

QString TimeText(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    return whole >= 60 ? QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60)
                       : QStringLiteral("%1 s").arg(whole);
}

void Count(ExtractionSummary& summary, std::string_view fileName, const ExtractResult& result)
{
    switch (result.outcome) {
    case ExtractOutcome::Written:
        ++summary.written;
        break;
    case ExtractOutcome::Declined:
        ++summary.skipped;
        break;
    case ExtractOutcome::Failed:
        ++summary.failed;
        [[fallthrough]];
    case ExtractOutcome::Refused:
        summary.problems.emplace_back(std::string(fileName), result.reason.empty() ? "refused" : result.reason);
        break;
    case ExtractOutcome::Cancelled:
        summary.cancelled = true;
        break;
    }
}

// The progress dialog: entries, bytes, rate and time left, redrawn ten times
// a second from what the worker has done so far. It shows once the run has
// worked for a moment, but never together with a message or question of the
// run: while one waits for an answer the dialog is out of the way, and the
// time spent answering counts neither in the rate nor in the time left.
class ProgressWatch {
public:
    using Clock = std::chrono::steady_clock;

    ProgressWatch(std::size_t entries, std::int64_t totalBytes, QWidget* parent, EntryExtractor& extractor,
                  const std::atomic<std::size_t>& done)
        : dialog_(QString(), QStringLiteral("Cancel"), 0, static_cast<int>(entries), parent),
          entries_(entries),
          totalBytes_(totalBytes),
          extractor_(extractor),
          done_(done)
    {
        dialog_.setObjectName(QStringLiteral("ExtractionProgress"));
        dialog_.setWindowTitle(QStringLiteral("Extracting"));
        dialog_.setWindowModality(Qt::WindowModal);
        // Shown by Update alone, which knows whether a question is open: the
        // dialog's own timer is pushed out of reach (it restarts with the
        // first value).
        dialog_.setMinimumDuration(std::numeric_limits<int>::max());
        dialog_.setValue(0);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        QObject::connect(&dialog_, &QProgressDialog::canceled, [this] { extractor_.Cancel(); });
        QObject::connect(&timer_, &QTimer::timeout, [this] { Update(); });
        timer_.start(kRedrawMs);
    }

    // A message or question of the run comes up, or has been answered.
    void Asking(bool asking)
    {
        const Clock::time_point now = Clock::now();
        if (asking) {
            askedSince_ = now;
            shownBeforeAsking_ = dialog_.isVisible();
            dialog_.hide();
            return;
        }
        if (askedSince_)
            answering_ += now - *askedSince_;
        askedSince_.reset();
        if (shownBeforeAsking_)
            dialog_.show();
    }

private:
    static constexpr int kRedrawMs = 100;
    static constexpr std::chrono::milliseconds kShowAfter{300};

    // Time the run has worked, without the time questions waited.
    Clock::duration Worked(Clock::time_point now) const { return now - start_ - answering_; }

    void Update()
    {
        if (dialog_.wasCanceled())
            extractor_.Cancel();
        if (askedSince_)
            return;
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(Worked(now)).count();
        if (!dialog_.isVisible() && Worked(now) >= kShowAfter)
            dialog_.show();
        const std::int64_t bytes = extractor_.BytesCopied();
        const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
        QString text = QStringLiteral("%1 of %2 entries, %3 of %4 MiB")
                           .arg(done_.load())
                           .arg(entries_)
                           .arg(MiB(bytes), 0, 'f', 1)
                           .arg(MiB(totalBytes_), 0, 'f', 1);
        if (rate > 0)
            text += QStringLiteral("\n%1 MiB/s, %2 left")
                        .arg(MiB(static_cast<std::int64_t>(rate)), 0, 'f', 1)
                        .arg(TimeText(static_cast<double>(std::max<std::int64_t>(totalBytes_ - bytes, 0)) / rate));
        dialog_.setLabelText(text);
        dialog_.setValue(static_cast<int>(done_.load()));
    }

    QProgressDialog dialog_;
    QTimer timer_;
    std::size_t entries_;
    std::int64_t totalBytes_;
    EntryExtractor& extractor_;
    const std::atomic<std::size_t>& done_;
    Clock::time_point start_ = Clock::now();
    Clock::duration answering_{};
    std::optional<Clock::time_point> askedSince_;
    bool shownBeforeAsking_ = false;
};

QString SummaryText(const ExtractionSummary& summary)
{
    QString text = QStringLiteral("%1 written, %2 skipped, %3 refused or failed")
                       .arg(summary.written)
                       .arg(summary.skipped)
                       .arg(summary.problems.size());
    if (summary.cancelled)
        text += QStringLiteral(" (cancelled)");
    return text;
}

QString ProblemList(const ExtractionSummary& summary)
{
    QString list;
    for (const auto& [name, reason] : summary.problems)
        list += ToQtText(name) + QStringLiteral(": ") + ToQtText(reason) + QLatin1Char('\n');
    return list;
}

}  // namespace

bool EntryExtraction::CanTakeOut(const OpenedArchive& archive, const std::vector<std::int32_t>& entries)
{
    if (std::none_of(entries.begin(), entries.end(),
                     [&archive](std::int32_t entry) { return archive.Edits().HoldsUnsavedBytes(entry); }))
        return true;
    Beep();
    ShowMessage("Added, replaced and imported entries can be taken out once the archive is saved.");
    return false;
}

ExtractionSummary EntryExtraction::Run(const std::vector<std::int32_t>& entries, const std::string& folder,
                                       const ExtractSettings& settings, bool stopAtFailure)
{
    std::int64_t totalBytes = 0;
    for (std::int32_t entry : entries)
        totalBytes += std::max(0, archive_.Entries[static_cast<std::size_t>(entry)].Size);

    std::unique_ptr<ProgressWatch> progress;
    // The run's messages and questions are shown on the window's thread,
    // the worker waiting for each.
    GuiThreadEvents forwarded(CurrentUserEvents(), dialogParent_, [&progress](bool asking) {
        if (progress)
            progress->Asking(asking);
    });
    ExtractSettings asking = settings;
    asking.ask = AskThrough(forwarded);
    EntryExtractor extractor(archive_, archivePath_, folder, asking);
    ExtractionSummary summary;
    std::atomic<std::size_t> done{0};
    if (entries.size() > kProgressFromEntries || totalBytes > kProgressFromBytes)
        progress = std::make_unique<ProgressWatch>(entries.size(), totalBytes, dialogParent_, extractor, done);
    QEventLoop running;

    // The summary belongs to the worker until it has finished.
    std::jthread worker([&] {
        for (std::int32_t entry : entries) {
            const ExtractResult result = extractor.Extract(entry);
            Present(result.notices, forwarded);
            Count(summary, archive_.FileName(static_cast<std::size_t>(entry)), result);
            ++done;
            if (result.outcome == ExtractOutcome::Cancelled)
                break;
            if (stopAtFailure && result.outcome == ExtractOutcome::Failed) {
                summary.stoppedBy = result.reason;
                break;
            }
        }
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    });
    running.exec();
    worker.join();
    // The dialog watches the extractor and the count: it goes before they do.
    progress.reset();
    return summary;
}

void EntryExtraction::ShowSummary(const ExtractionSummary& summary, std::size_t entries, const std::string& folder,
                                  QWidget* parent)
{
    if (entries <= 1 && summary.problems.empty() && summary.skipped == 0 && !summary.cancelled)
        return;
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ExtractionSummary"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Extraction finished"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(SummaryText(summary), dialog));
    if (!summary.problems.empty()) {
        auto* list = new QPlainTextEdit(ProblemList(summary), dialog);
        list->setObjectName(QStringLiteral("Problems"));
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(list);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton* open = buttons->addButton(QStringLiteral("Open folder"), QDialogButtonBox::ActionRole);
    QObject::connect(open, &QPushButton::clicked, dialog,
                     [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(ToQtPath(folder))); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    dialog->resize(520, summary.problems.empty() ? 120 : 320);
    dialog->show();
}

}  // namespace morvek::app
