#include "EntryRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>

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

}  // namespace

// The progress dialog: entries, bytes, rate and time left, redrawn ten times
// a second from what the worker has done so far. It shows once the run has
// worked for a moment, but never together with a message or question of the
// run: while one waits for an answer the dialog is out of the way, and the
// time spent answering counts neither in the rate nor in the time left.
class ProgressWatch {
public:
    using Clock = std::chrono::steady_clock;

    ProgressWatch(const RunProgress& progress, QWidget* parent, const std::atomic<std::size_t>& done)
        : dialog_(QString(), QStringLiteral("Cancel"), 0, static_cast<int>(progress.entries), parent),
          progress_(progress),
          done_(done)
    {
        // One name for the progress of every run, which the tests leave to run.
        dialog_.setObjectName(QStringLiteral("ExtractionProgress"));
        dialog_.setWindowTitle(progress.title);
        dialog_.setWindowModality(Qt::WindowModal);
        // Shown by Update alone, which knows whether a question is open: the
        // dialog's own timer is pushed out of reach (it restarts with the
        // first value).
        dialog_.setMinimumDuration(std::numeric_limits<int>::max());
        dialog_.setValue(0);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        QObject::connect(&dialog_, &QProgressDialog::canceled, [this] { progress_.cancel(); });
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
            progress_.cancel();
        if (askedSince_)
            return;
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(Worked(now)).count();
        if (!dialog_.isVisible() && Worked(now) >= kShowAfter)
            dialog_.show();
        const std::int64_t bytes = progress_.bytesDone();
        const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
        QString text = QStringLiteral("%1 of %2 entries, %3 of %4 MiB")
                           .arg(done_.load())
                           .arg(progress_.entries)
                           .arg(MiB(bytes), 0, 'f', 1)
                           .arg(MiB(progress_.totalBytes), 0, 'f', 1);
        if (rate > 0)
            text +=
                QStringLiteral("\n%1 MiB/s, %2 left")
                    .arg(MiB(static_cast<std::int64_t>(rate)), 0, 'f', 1)
                    .arg(TimeText(static_cast<double>(std::max<std::int64_t>(progress_.totalBytes - bytes, 0)) / rate));
        dialog_.setLabelText(text);
        dialog_.setValue(static_cast<int>(done_.load()));
    }

    QProgressDialog dialog_;
    QTimer timer_;
    const RunProgress& progress_;
    const std::atomic<std::size_t>& done_;
    Clock::time_point start_ = Clock::now();
    Clock::duration answering_{};
    std::optional<Clock::time_point> askedSince_;
    bool shownBeforeAsking_ = false;
};

EntryRun::EntryRun(QWidget* dialogParent)
    : dialogParent_(dialogParent),
      forwarded_(CurrentUserEvents(), dialogParent, [this](bool asking) {
          if (progress_)
              progress_->Asking(asking);
      })
{}

EntryRun::~EntryRun() = default;

void EntryRun::Run(const RunProgress& progress, const std::function<void(std::atomic<std::size_t>& done)>& work)
{
    std::atomic<std::size_t> done{0};
    if (progress.entries > kProgressFromEntries || progress.totalBytes > kProgressFromBytes)
        progress_ = std::make_unique<ProgressWatch>(progress, dialogParent_, done);
    QEventLoop running;
    std::jthread worker([&] {
        work(done);
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    });
    running.exec();
    worker.join();
    // The dialog watches the count: it goes before the count does.
    progress_.reset();
}

}  // namespace morvek::app
