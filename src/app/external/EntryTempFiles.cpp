#include "EntryTempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <limits>

#include "_MyFunc/ByteCursor.h"
#include "qtsupport/ErrorGuard.h"
#include "qtsupport/QtPaths.h"

namespace morvek::app {

namespace {

// The largest file an entry can take in.
constexpr qint64 kLargestEntry = std::numeric_limits<std::int32_t>::max();

ContentDigest DigestOf(const std::string& bytes)
{
    return HashBytes(AsBytes(bytes));
}

// The file's bytes; none while it is away (between a program's removal and
// its rename), or too large to be an entry.
Result<std::string> ReadWhole(const std::string& path)
{
    // A pipe or a device put in its place could keep a read waiting.
    if (!QFileInfo(ToQtPath(path)).isFile())
        return Result<std::string>::Failure("it is no longer a plain file");
    QFile file(ToQtPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return Result<std::string>::Failure(file.errorString().toStdString());
    if (file.size() > kLargestEntry)
        return Result<std::string>::Failure("the file is too large for an entry");
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    if (file.read(bytes.data(), file.size()) != file.size())
        return Result<std::string>::Failure(file.errorString().toStdString());
    return bytes;
}

}  // namespace

EntryTempFiles::EntryTempFiles(Changed changed, QObject* parent)
    : QObject(parent),
      changed_(std::move(changed)),
      watcher_(new QFileSystemWatcher(this))
{
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &EntryTempFiles::Stirred);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &EntryTempFiles::Stirred);
}

EntryTempFiles::~EntryTempFiles()
{
    RemoveAll();
}

// Each file has a folder of its own, so that entries of one name from
// different folders of the archive can be open at once.
Result<std::string> EntryTempFiles::MakeFolderFor(int file)
{
    if (!folder_) {
        Result<std::unique_ptr<QTemporaryDir>> made = PrivateTemporaryFolder(QStringLiteral("morvek-edits"));
        if (!made)
            return Result<std::string>::Failure("The temporary folder cannot be made: " + made.Reason() + ".");
        folder_ = std::move(*made);
    }
    const QString name = QString::number(file);
    if (!QDir(folder_->path()).mkdir(name))
        return Result<std::string>::Failure("The temporary folder cannot be made: " + FromQtPath(folder_->path()));
    return FromQtPath(folder_->filePath(name));
}

Result<int> EntryTempFiles::Place(const std::string& fileName, const std::string& bytes)
{
    const int number = next_++;
    const Result<std::string> folder = MakeFolderFor(number);
    if (!folder)
        return Result<int>::Failure(folder.Reason());
    const std::string path = *folder + "/" + fileName;
    QFile file(ToQtPath(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        const std::string reason = "'" + path + "' cannot be written: " + file.errorString().toStdString();
        file.close();
        QDir(ToQtPath(*folder)).removeRecursively();
        return Result<int>::Failure(reason);
    }
    file.close();

    File& placed = files_[number];
    placed.path = path;
    placed.folder = *folder;
    placed.seen = DigestOf(bytes);
    placed.quiet = new QTimer(this);
    placed.quiet->setSingleShot(true);
    placed.quiet->setInterval(kQuietMs);
    connect(placed.quiet, &QTimer::timeout, this, [this, number] { ReadAfterQuiet(number); });
    watcher_->addPaths({ToQtPath(path), ToQtPath(*folder)});
    return number;
}

std::string EntryTempFiles::PathOf(int file) const
{
    const auto found = files_.find(file);
    return found == files_.end() ? std::string() : found->second.path;
}

void EntryTempFiles::Stirred(const QString& path)
{
    const std::string changed = FromQtPath(path);
    for (auto& [number, file] : files_)
        if (file.path == changed || file.folder == changed)
            file.quiet->start();
}

void EntryTempFiles::ReadAfterQuiet(int number)
{
    const auto found = files_.find(number);
    if (found == files_.end())
        return;
    File& file = found->second;
    // A save is taken between the person's commands.
    if (CommandRunning()) {
        file.quiet->start();
        return;
    }
    // A file renamed into place is a new file, unwatched.
    if (QFile::exists(ToQtPath(file.path)) && !watcher_->files().contains(ToQtPath(file.path)))
        watcher_->addPath(ToQtPath(file.path));
    const Result<std::string> bytes = ReadWhole(file.path);
    if (!bytes) {
        // Gone for now: a program that removes before it renames is not done.
        if (!QFile::exists(ToQtPath(file.path)))
            return;
        changed_(number, bytes);
        return;
    }
    const ContentDigest digest = DigestOf(*bytes);
    if (digest == file.seen)
        return;
    file.seen = digest;
    changed_(number, bytes);
}

void EntryTempFiles::RemoveAll()
{
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    // A timer may be the one whose save is being taken back right now.
    for (auto& [number, file] : files_) {
        file.quiet->stop();
        file.quiet->deleteLater();
    }
    files_.clear();
    folder_.reset();
}

}  // namespace morvek::app
