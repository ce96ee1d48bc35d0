/*
 * Draws thumbnails on pool threads and hands them back to the window's thread. Find returns a
 * thumbnail kept in memory_, or, if the entry has not been asked for yet, has Ask build a
 * self-contained Job and queue it under mutex_, starting a worker only while fewer than the pool's
 * limit run. Each worker loops in Work: TakeTask gives it the oldest waiting job, then a put-off
 * disk write, and ends it when both queues are empty. Draw tries the disk file, then extracts or
 * takes unsaved bytes and decodes. The result reaches Take as a queued call, which drops it if
 * generation_ has moved since the job was made, else keeps it and emits ready.
 */
#include "GalleryThumbnails.h"

#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <exception>

#include "_MyFunc/Streams.h"
#include "document/OpenedArchive.h"
#include "formats/DecodeEntry.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/Extract.h"

namespace morvek::app {

namespace {

// Thumbnails waiting to be written to disk while others are drawn; past
// these, a worker writes its own at once, so that scrolling through many
// pictures never piles them up in memory.
constexpr std::size_t kMostPutOff = 32;
constexpr int kWorkerNiceness = 5;

// The workers give way to the window's thread: on a machine with as many
// processors as workers, the window still paints and answers at once.
void GiveWayToTheWindow()
{
    // On Linux, PRIO_PROCESS with a thread id changes only the calling pool thread, not the whole
    // process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNiceness);
}

QString MessagesOf(const Notices& notices)
{
    QStringList lines;
    // The first callback does nothing; each text given to the second becomes one line.
    notices.ForEach([] {}, [&](const std::string& text) { lines << QString::fromStdString(text); });
    return lines.join(QLatin1Char('\n'));
}

QImage ImageOf(const Bitmap& bitmap)
{
    // This QImage wraps the bitmap's bytes without copying, so the conversion must produce an
    // image of its own before the bitmap goes; RowBytes as the stride allows padded rows.
    const QImage view(bitmap.Bytes(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.RowBytes()),
                      QImage::Format_RGB888);
    return view.convertToFormat(QImage::Format_RGB32);
}

qsizetype CostOf(const GalleryThumbnail& thumbnail)
{
    // An undrawable entry has a null image of no bytes; the floor of 1 still gives it a cost in
    // memory_.
    return std::max<qsizetype>(1, thumbnail.image.sizeInBytes());
}

}  // namespace

GalleryThumbnails::GalleryThumbnails(const OpenedArchive& archive, QObject* parent)
    : QObject(parent), archive_(archive)
{
    // At least one worker, whatever the processor count reports.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // 64 << 20 is 64 MiB, used until SetMemoryBudget is called.
    memory_.setMaxCost(64 << 20);
    // Closing or about to change: forget everything and drop the disk cache; opened or changed: a
    // new disk cache keyed by path and stamp.
    const auto startAfresh = [this] {
        StartAfresh();
        disk_ = {};
    };
    const auto showArchive = [this] {
        StartAfresh();
        disk_ = ThumbnailDiskCache(archive_.Path(), archive_.Catalogue().Stamp);
    };
    connect(&archive_, &OpenedArchive::closing, this, startAfresh);
    connect(&archive_, &OpenedArchive::aboutToChange, this, startAfresh);
    connect(&archive_, &OpenedArchive::opened, this, showArchive);
    connect(&archive_, &OpenedArchive::changed, this, showArchive);
    // Picks up an archive already open when this is built.
    showArchive();
}

GalleryThumbnails::~GalleryThumbnails()
{
    {
        // With both queues empty, each worker ends after its current task, and waitForDone waits
        // for those tasks.
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        toKeep_.clear();
    }
    pool_.waitForDone();
}

void GalleryThumbnails::SetSide(int side)
{
    // A new side makes every kept thumbnail the wrong size, so all are dropped; the same side
    // keeps them.
    if (side == side_)
        return;
    side_ = side;
    StartAfresh();
}

void GalleryThumbnails::SetMemoryBudget(qint64 bytes)
{
    memory_.setMaxCost(static_cast<qsizetype>(bytes));
}

const GalleryThumbnail* GalleryThumbnails::Find(std::int32_t entry)
{
    // A hit needs no range check; a miss is checked before Ask indexes the catalogue with the
    // entry.
    if (const GalleryThumbnail* kept = memory_.object(entry))
        return kept;
    if (entry < 0 || entry >= archive_.Catalogue().Count())
        return nullptr;
    // insert reports success only for the first request, so repeated paints of an entry still
    // being drawn queue one job.
    if (asked_.insert(entry).second)
        Ask(entry);
    return nullptr;
}

void GalleryThumbnails::ForgetWaiting()
{
    const std::lock_guard lock(mutex_);
    // Erasing these lets a later Find ask for them again.
    for (const Job& job : waiting_)
        asked_.erase(job.entry);
    waiting_.clear();
}

void GalleryThumbnails::StartAfresh()
{
    // Jobs already taken by workers carry the old generation, so Take drops their results; memory_
    // and asked_ are used only on the window's thread, so they are cleared outside the lock.
    ++generation_;
    memory_.clear();
    asked_.clear();
    const std::lock_guard lock(mutex_);
    waiting_.clear();
}

void GalleryThumbnails::Ask(std::int32_t entry)
{
    const TXArc& catalogue = archive_.Catalogue();
    const TXArcFileHeader& header = catalogue.Entries[static_cast<std::size_t>(entry)];
    Job job;
    job.generation = generation_;
    job.entry = entry;
    job.kind = KindOfEntry(catalogue.FileName(static_cast<std::size_t>(entry)));
    // The job holds everything Draw reads by value, so workers never touch archive_.
    job.catalogue = CatalogueOfOneEntry(catalogue, entry);
    job.archivePath = archive_.Path();
    job.side = side_;
    if (archive_.Edits().HoldsUnsavedBytes(entry)) {
        // Drawn afresh each time: the disk cache keeps only what the archive holds.
        Result<std::string> planned = archive_.Edits().PlannedBytes(entry);
        if (!planned) {
            // A failure goes through Take at once, so it is kept and announced like a drawn
            // thumbnail.
            Take(generation_, entry, {QImage(), QString::fromStdString(planned.Reason())});
            return;
        }
        job.planned = std::move(*planned);
    } else if (static_cast<std::size_t>(entry) < catalogue.FirstOverflowingStart) {
        job.cacheFile = disk_.FileOf(header.Start, header.Size, side_);
    }
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
    // Otherwise a running worker takes the job; TakeTask lowers workers_ under this same lock, so
    // a queued job never finds every worker gone.
    if (workers_ < pool_.maxThreadCount()) {
        ++workers_;
        pool_.start([this] { Work(); });
    }
}

void GalleryThumbnails::Work()
{
    GiveWayToTheWindow();
    Job job;
    Keep keep;
    for (;;) {
        switch (TakeTask(job, keep)) {
        case Task::Draw: {
            Keep drawn;
            GalleryThumbnail thumbnail = Draw(job, drawn);
            // The queued call runs Take on this object's thread, the window's, with the job's
            // generation.
            QMetaObject::invokeMethod(
                this,
                [this, generation = job.generation, entry = job.entry, thumbnail = std::move(thumbnail)] {
                    Take(generation, entry, thumbnail);
                },
                Qt::QueuedConnection);
            // Writing is put off while jobs wait and done at once only when 32 writes already
            // wait.
            if (!drawn.file.isEmpty() && !PutOff(drawn))
                ThumbnailDiskCache::Store(drawn.file, drawn.image);
            break;
        }
        case Task::Keep:
            ThumbnailDiskCache::Store(keep.file, keep.image);
            break;
        case Task::None:
            return;
        }
    }
}

bool GalleryThumbnails::PutOff(Keep& drawn)
{
    const std::lock_guard lock(mutex_);
    if (toKeep_.size() >= kMostPutOff)
        return false;
    toKeep_.push_back(std::move(drawn));
    return true;
}

GalleryThumbnails::Task GalleryThumbnails::TakeTask(Job& job, Keep& keep)
{
    const std::lock_guard lock(mutex_);
    // Waiting jobs come before disk writes, so drawing what is on screen is not held up by
    // storing.
    if (!waiting_.empty()) {
        job = std::move(waiting_.front());
        waiting_.pop_front();
        return Task::Draw;
    }
    if (!toKeep_.empty()) {
        keep = std::move(toKeep_.front());
        toKeep_.pop_front();
        return Task::Keep;
    }
    --workers_;
    return Task::None;
}

GalleryThumbnail GalleryThumbnails::Draw(const Job& job, Keep& keep) const
{
    // An empty cacheFile gives a null image and falls through to drawing.
    if (QImage kept = ThumbnailDiskCache::Load(job.cacheFile); !kept.isNull())
        return {std::move(kept), {}};
    try {
        TMemoryStream bytes;
        Notices notices;
        // With planned bytes there is nothing to extract.
        if (!job.planned && !ExtractForPreview(job.archivePath, 0, job.catalogue, bytes, notices))
            return {QImage(), MessagesOf(notices)};
        const EntryPicture picture =
            DrawThumbnail(job.kind, job.planned ? AsBytes(*job.planned) : bytes.Remaining(), job.side);
        if (!picture.bitmap) {
            const QString told = MessagesOf(picture.notices);
            // The notices are preferred; the decoder's problem text is used only when there are
            // none.
            return {QImage(), told.isEmpty() ? QString::fromStdString(picture.problem) : told};
        }
        GalleryThumbnail thumbnail{ImageOf(*picture.bitmap), {}};
        // `keep` is filled only on success, so Work stores only drawn images, and only when the
        // file name is not empty.
        keep = {job.cacheFile, thumbnail.image};
        return thumbnail;
    } catch (const std::exception& error) {
        return {QImage(), QString::fromLocal8Bit(error.what())};
    }
}

void GalleryThumbnails::Take(unsigned generation, std::int32_t entry, const GalleryThumbnail& thumbnail)
{
    // A result from before the last StartAfresh belongs to another archive or side.
    if (generation != generation_)
        return;
    asked_.erase(entry);
    memory_.insert(entry, new GalleryThumbnail(thumbnail), CostOf(thumbnail));
    Q_EMIT ready(entry);
}

}  // namespace morvek::app
