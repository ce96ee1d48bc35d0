#pragma once
// Entries handed to other programs to change, each as a file in a folder of
// its own inside one private temporary folder (only this user may enter it),
// and watched for the other program's saves. Many programs save by writing a
// new file and renaming it over the old one, which ends a watch on the file
// itself: the file's folder is watched as well, and the file is watched
// again after every change. A save arrives as a burst of changes; it is told
// once the burst has been quiet for a moment, and only when the bytes differ
// from those seen last, and between the person's commands (not under an
// open dialog).

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "_MyFunc/ContentHash.h"
#include "_MyFunc/Result.h"

class QFileSystemWatcher;
class QTemporaryDir;
class QTimer;

namespace morvek::app {

class EntryTempFiles final : public QObject {
public:
    // Told with a file whose bytes changed, and those bytes (or why they
    // cannot be taken).
    using Changed = std::function<void(int file, const Result<std::string>& bytes)>;

    EntryTempFiles(Changed changed, QObject* parent);
    ~EntryTempFiles() override;

    // Writes `bytes` as `fileName` and watches it; the file's number.
    Result<int> Place(const std::string& fileName, const std::string& bytes);
    std::string PathOf(int file) const;
    // Ends every watch and removes the private folder with all in it.
    void RemoveAll();

    // How long a burst of changes must be quiet before it counts as a save.
    static constexpr int kQuietMs = 250;

private:
    struct File {
        std::string path;
        std::string folder;
        ContentDigest seen;
        QTimer* quiet = nullptr;
    };

    Result<std::string> MakeFolderFor(int file);
    void Stirred(const QString& path);
    void ReadAfterQuiet(int file);

    Changed changed_;
    std::unique_ptr<QTemporaryDir> folder_;
    QFileSystemWatcher* watcher_;
    std::map<int, File> files_;
    int next_ = 1;
};

}  // namespace morvek::app
