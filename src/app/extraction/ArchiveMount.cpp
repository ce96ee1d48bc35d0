/*
 * Mounts the open archive by running the morvek program's `mount` command on a fresh temporary
 * folder, then opens that folder in the desktop's file manager. Mount points are kept per archive
 * path in `mountPoints_`, so asking again for the same archive only shows its folder again. The
 * mounting process runs asynchronously: only its successful exit records the mount through
 * `Mounted`, while a failure removes the unused folder and shows the program's output. Destruction
 * goes through `UnmountAll`, which unmounts every recorded folder.
 */
#include "ArchiveMount.h"

#include <stdlib.h>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>

#include "_MyFunc/UserEvents.h"
#include "document/OpenedArchive.h"
#include "qtsupport/QtPaths.h"
#include "qtsupport/QtText.h"

namespace morvek::app {

namespace {

constexpr int kUnmountMilliseconds = 5000;

// A new empty folder named after the archive, only this user may enter.
std::string FreshMountPoint(const std::string& archive)
{
    // For "/data/game.arc" the stem is "game", giving a pattern such as "/tmp/morvek-game-XXXXXX".
    const std::string stem = std::filesystem::path(archive).stem().string();
    std::string pattern = FromQtPath(QDir::tempPath()) + "/morvek-" + stem + "-XXXXXX";
    // mkdtemp fills in the six X's inside `pattern`'s own buffer, so `pattern` becomes the created
    // path; the empty string stands for failure and is checked by Mount.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

bool RunsWithin(const QString& program, const QStringList& arguments, int milliseconds)
{
    QProcess process;
    // False when the process cannot start, runs past `milliseconds`, crashes or exits with a
    // non-zero code.
    process.start(program, arguments);
    return process.waitForFinished(milliseconds) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Unmounts, lazily when something still uses the mount (the file manager
// looking at it), and removes the folder once it is empty.
void Unmount(const std::string& mountPoint)
{
    const QString unmounter = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    const QString folder = ToQtPath(mountPoint);
    // The plain unmount is tried first, and the lazy one only when it fails or takes longer than 5
    // s. Without fusermount3 nothing is unmounted, and the rmdir below only succeeds on a folder
    // that is no longer in use.
    if (!unmounter.isEmpty() && !RunsWithin(unmounter, {QStringLiteral("-u"), folder}, kUnmountMilliseconds))
        RunsWithin(unmounter, {QStringLiteral("-uz"), folder}, kUnmountMilliseconds);
    QDir().rmdir(folder);
}

}  // namespace

ArchiveMount::ArchiveMount(QMenu& menu, std::string program, const OpenedArchive& archive, QObject* parent)
    : QObject(parent),
      action_(menu.addAction(QStringLiteral("Mount as folder"))),
      program_(std::move(program)),
      archive_(archive)
{
    // The command stays hidden when `program_` is not an executable file.
    action_->setVisible(QFileInfo(ToQtPath(program_)).isExecutable());
    connect(action_, &QAction::triggered, this, [this] { Mount(); });
}

ArchiveMount::~ArchiveMount()
{
    UnmountAll();
}

std::string ArchiveMount::ProgramBesideWindow()
{
    return FromQtPath(QCoreApplication::applicationDirPath()) + "/morvek";
}

void ArchiveMount::UnmountAll()
{
    // Keys are archive paths, values the folders they are mounted on.
    for (const auto& [archive, mountPoint] : mountPoints_)
        Unmount(mountPoint);
    mountPoints_.clear();
}

void ArchiveMount::Mount()
{
    const std::string archive = archive_.Path();
    // With no archive open the path is empty and nothing happens.
    if (archive.empty())
        return;
    if (const auto mounted = mountPoints_.find(archive); mounted != mountPoints_.end()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(ToQtPath(mounted->second)));
        return;
    }
    const std::string mountPoint = FreshMountPoint(archive);
    if (mountPoint.empty()) {
        ShowMessage("Cannot make a folder to mount on in " + FromQtPath(QDir::tempPath()));
        return;
    }
    // The mount goes to the background once made: the program ends then.
    auto* process = new QProcess(this);
    // Merged so that the failure handler's readAll gets the program's error text from stdout and
    // stderr alike.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::finished, this,
            [this, process, archive, mountPoint](int code, QProcess::ExitStatus how) {
                // Deferred because the process is still sending this signal.
                process->deleteLater();
                if (how == QProcess::NormalExit && code == 0) {
                    Mounted(archive, mountPoint);
                    return;
                }
                // The mount was not made, so the folder is still empty and can be removed.
                QDir().rmdir(ToQtPath(mountPoint));
                ShowMessage(process->readAll().trimmed().toStdString());
            });
    process->start(ToQtPath(program_), {QStringLiteral("mount"), ToQtPath(archive), ToQtPath(mountPoint)});
}

void ArchiveMount::Mounted(const std::string& archive, const std::string& mountPoint)
{
    mountPoints_.emplace(archive, mountPoint);
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQtPath(mountPoint)));
}

}  // namespace morvek::app
