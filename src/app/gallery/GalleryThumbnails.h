#pragma once
// The gallery's thumbnails, drawn on a pool of worker threads (one per
// processor), never on the window's thread. Only what the gallery paints is
// asked for, so what is on screen comes first; what scrolled out of sight
// before its turn is forgotten. Drawn thumbnails are kept in memory up to a
// budget and on disk (ThumbnailDiskCache), so an archive opened again shows
// them at once. The thumbnails follow the opened archive: another archive,
// or the same one changed, starts afresh.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "ThumbnailDiskCache.h"
#include "formats/EntryKind.h"
#include "formats/xarc/XArc.h"

namespace morvek::app {

class OpenedArchive;

struct GalleryThumbnail {
    QImage image;  // null when the entry cannot be drawn
    QString problem;  // why it cannot, as its preview would say
};

class GalleryThumbnails final : public QObject {
    Q_OBJECT

public:
    explicit GalleryThumbnails(const OpenedArchive& archive, QObject* parent = nullptr);
    // Waits for the pictures being drawn.
    ~GalleryThumbnails() override;

    // Thumbnails fit a square of `side` pixels from now on.
    void SetSide(int side);
    int Side() const { return side_; }
    // The bytes of thumbnails kept in memory at most.
    void SetMemoryBudget(qint64 bytes);

    // The thumbnail of `entry`, or none while it is drawn: it is asked for
    // then, and `ready` tells when it is there.
    const GalleryThumbnail* Find(std::int32_t entry);
    // Entries asked for and not started yet are not drawn after all.
    void ForgetWaiting();
    // Whether thumbnails asked for are still being drawn.
    bool Busy() const { return !asked_.empty(); }

Q_SIGNALS:
    void ready(std::int32_t entry);

private:
    struct Job {
        unsigned generation = 0;
        std::int32_t entry = 0;
        EntryKind kind = EntryKind::Other;
        TXArc catalogue;  // the entry alone
        std::string archivePath;
        std::optional<std::string> planned;  // the bytes of a change not saved, in place of the archive's
        int side = 0;
        QString cacheFile;
    };
    struct Keep {
        QString file;
        QImage image;
    };
    enum class Task { Draw, Keep, None };

    // Forgets every thumbnail: another archive, or the same one changed.
    void StartAfresh();
    void Ask(std::int32_t entry);
    // Worker threads.
    void Work();
    // What a worker does next: draw what waits first, keep drawn
    // thumbnails on disk when nothing does, or end.
    Task TakeTask(Job& job, Keep& keep);
    // Puts writing a drawn thumbnail off until nothing waits to be drawn;
    // false when too many are put off already.
    bool PutOff(Keep& drawn);
    GalleryThumbnail Draw(const Job& job, Keep& keep) const;
    // The window's thread.
    void Take(unsigned generation, std::int32_t entry, const GalleryThumbnail& thumbnail);

    const OpenedArchive& archive_;
    int side_ = 128;
    ThumbnailDiskCache disk_;
    QCache<std::int32_t, GalleryThumbnail> memory_;
    std::unordered_set<std::int32_t> asked_;  // asked for and not back yet
    std::atomic<unsigned> generation_{0};

    std::mutex mutex_;
    std::deque<Job> waiting_;  // under mutex_
    std::deque<Keep> toKeep_;  // under mutex_: written when nothing waits
    int workers_ = 0;          // under mutex_
    QThreadPool pool_;
};

}  // namespace morvek::app
