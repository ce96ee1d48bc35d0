#pragma once
// A run over entries that writes files, as the window does it: the work runs
// on a worker thread, so the window keeps painting and the progress dialog's
// Cancel answers at once; the work's questions and messages still appear on
// the window's thread, in order, the worker waiting for each. Extraction and
// picture export both run this way.

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "qtsupport/GuiThreadEvents.h"

class QWidget;

namespace morvek::app {

class ProgressWatch;

// What the progress dialog shows and what its Cancel does.
struct RunProgress {
    QString title;
    std::size_t entries = 0;
    std::int64_t totalBytes = 0;
    // Called on the window's thread; the work is to stop soon after.
    std::function<void()> cancel;
    // Bytes of the entries done so far, readable from any thread.
    std::function<std::int64_t()> bytesDone;
};

class EntryRun {
public:
    explicit EntryRun(QWidget* dialogParent);
    ~EntryRun();
    EntryRun(const EntryRun&) = delete;
    EntryRun& operator=(const EntryRun&) = delete;

    // For the worker: messages and questions shown on the window's thread.
    UserEvents& Events() { return forwarded_; }

    // Runs `work` on a worker thread and returns once it is done; the work
    // counts the entries it has finished in `done`. Runs beyond a few
    // entries or megabytes show the progress dialog after a short moment.
    void Run(const RunProgress& progress, const std::function<void(std::atomic<std::size_t>& done)>& work);

private:
    QWidget* dialogParent_;
    std::unique_ptr<ProgressWatch> progress_;
    GuiThreadEvents forwarded_;
};

}  // namespace morvek::app
