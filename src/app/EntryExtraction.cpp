/*
 * Extracts a list of entries one at a time through ExtractToFile. It first adds up their sizes, so
 * a run over 20 entries or 64 MiB gets a progress dialog. ProgressDisplay wraps a window-modal
 * QProgressDialog counted in entries, limits how often it is refreshed and reports Cancel. A
 * failed entry throws PlatformError with the core's reason; a cancel returns false once the
 * current entry is done.
 */
#include "EntryExtraction.h"

#include <QProgressDialog>

#include <algorithm>
#include <chrono>
#include <memory>

#include "_MyFunc/Errors.h"
#include "formats/xarc/Extract.h"

namespace morvek::app {

namespace {

// Extractions beyond these show a progress dialog with Cancel.
constexpr std::size_t kProgressFromEntries = 20;
// 64 shifted by 20 is 64 × 1048576 bytes.
constexpr std::int64_t kProgressFromBytes = std::int64_t{64} << 20;

double MiB(std::int64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

// The dialog shows itself only when the run takes a moment, and is updated at
// most ten times a second so that small entries are not slowed down.
class ProgressDisplay {
public:
    ProgressDisplay(std::size_t entries, std::int64_t totalBytes, QWidget* parent)
        : dialog_(QString(), QStringLiteral("Cancel"), 0, static_cast<int>(entries), parent), entries_(entries),
          totalBytes_(totalBytes)
    {
        dialog_.setWindowTitle(QStringLiteral("Extracting"));
        dialog_.setWindowModality(Qt::WindowModal);
        // The dialog appears only when Qt estimates the run will take longer than 300 ms.
        dialog_.setMinimumDuration(300);
    }

    // False when the user has cancelled.
    bool Show(std::size_t done, std::int64_t doneBytes)
    {
        const auto now = std::chrono::steady_clock::now();
        // The last entry always refreshes, so the dialog ends at its maximum even within 100 ms of
        // the previous update.
        if (now - lastUpdate_ > std::chrono::milliseconds(100) || done == entries_) {
            lastUpdate_ = now;
            dialog_.setLabelText(QStringLiteral("%1 of %2 entries, %3 of %4 MiB")
                                     .arg(done)
                                     .arg(entries_)
                                     .arg(MiB(doneBytes), 0, 'f', 1)
                                     .arg(MiB(totalBytes_), 0, 'f', 1));
            dialog_.setValue(static_cast<int>(done));
        }
        // Cancel is read on every call, including calls that skip the refresh.
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    std::size_t entries_;
    std::int64_t totalBytes_;
    std::chrono::steady_clock::time_point lastUpdate_ = std::chrono::steady_clock::now();
};

}  // namespace

std::int64_t EntryExtraction::BytesOf(std::int32_t entry) const
{
    // Negative sizes count as zero, so they cannot lower the totals.
    return std::max(0, archive_.Entries[static_cast<std::size_t>(entry)].Size);
}

bool EntryExtraction::Run(const std::vector<std::int32_t>& entries, const std::string& folder)
{
    std::int64_t totalBytes = 0;
    for (std::int32_t entry : entries)
        totalBytes += BytesOf(entry);
    std::unique_ptr<ProgressDisplay> progress;
    // Smaller runs show no dialog and cannot be cancelled.
    if (entries.size() > kProgressFromEntries || totalBytes > kProgressFromBytes)
        progress = std::make_unique<ProgressDisplay>(entries.size(), totalBytes, dialogParent_);
    std::int64_t doneBytes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ExtractResult result = ExtractToFile(entries[i], archive_, archivePath_, folder);
        if (result.outcome == ExtractOutcome::Failed)
            throw PlatformError(result.reason);
        doneBytes += BytesOf(entries[i]);
        // Cancel is seen only after an entry completes, so the entry in progress is finished
        // before the run stops.
        if (progress && !progress->Show(i + 1, doneBytes))
            return false;
    }
    return true;
}

}  // namespace morvek::app
