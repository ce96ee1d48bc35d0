#pragma once
// Gallery thumbnails kept between runs, below the user's cache folder
// ($XDG_CACHE_HOME/morvek/gallery, or ~/.cache/morvek/gallery). Each archive
// has a folder named by a hash of its path, size and modification time, so
// a rewritten archive never shows the thumbnails of its old bytes; in it,
// one JPEG per entry and size, named by the entry's place and size.

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "formats/xarc/XArc.h"

namespace morvek::app {

class ThumbnailDiskCache {
public:
    // Keeps nothing for an archive whose stamp is not known (made in memory).
    ThumbnailDiskCache() = default;
    ThumbnailDiskCache(const std::string& archivePath, const std::optional<ArchiveStamp>& stamp);

    // The file the thumbnail of the entry at `start` with `size` bytes,
    // `side` pixels large, is kept in; empty when nothing is kept.
    QString FileOf(std::int32_t start, std::int32_t size, int side) const;

    // The thumbnail kept in `file`; a null image when there is none.
    static QImage Load(const QString& file);
    // Keeps `image` in `file`, written whole or not at all; a cache that
    // cannot be written is only slower.
    static void Store(const QString& file, const QImage& image);

private:
    QString folder_;
};

}  // namespace morvek::app
