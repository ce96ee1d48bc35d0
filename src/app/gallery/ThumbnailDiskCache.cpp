/*
 * Maps an archive's entries to JPEG thumbnail files under the user's cache folder, and reads and
 * writes them. The folder is named by an MD5 hex of the archive's absolute path, size and
 * modification time, so a changed archive gets a folder of its own. File names add the entry's
 * start, size and the thumbnail side. Without a stamp or path the folder is empty, every file name
 * is empty, and Load and Store then do nothing.
 */
#include "ThumbnailDiskCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace morvek::app {

namespace {

constexpr int kJpegQuality = 90;

QString GalleryCacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/morvek/gallery");
}

// The cache may hold what the archives show; others on the machine have no
// business reading it.
bool MakePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // The result of setting permissions is ignored; only making the folder decides success.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

}  // namespace

ThumbnailDiskCache::ThumbnailDiskCache(const std::string& archivePath, const std::optional<ArchiveStamp>& stamp)
{
    if (!stamp || archivePath.empty())
        return;
    const QString identity = QFileInfo(QString::fromStdString(archivePath)).absoluteFilePath() + QLatin1Char('\n') +
                             QString::number(stamp->size) + QLatin1Char('\n') + QString::number(stamp->modifiedNs);
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Md5).toHex();
    folder_ = GalleryCacheRoot() + QLatin1Char('/') + QString::fromLatin1(hash);
}

QString ThumbnailDiskCache::FileOf(std::int32_t start, std::int32_t size, int side) const
{
    if (folder_.isEmpty())
        return {};
    return QStringLiteral("%1/%2-%3-%4.jpg").arg(folder_).arg(start).arg(size).arg(side);
}

QImage ThumbnailDiskCache::Load(const QString& file)
{
    if (file.isEmpty())
        return {};
    QImage image(file, "JPEG");
    // RGB32 matches the images the workers draw.
    if (!image.isNull())
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
    return image;
}

void ThumbnailDiskCache::Store(const QString& file, const QImage& image)
{
    if (file.isEmpty() || !MakePrivateFolder(QFileInfo(file).path()))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves no partial JPEG behind.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && image.save(&out, "JPEG", kJpegQuality))
        out.commit();
}

}  // namespace morvek::app
