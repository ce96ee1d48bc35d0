/*
 * Asks a file manager over D-Bus to show a file selected. When there is no bus, or the call fails,
 * it falls back to opening the file's folder through the desktop's URL handler. The call is
 * asynchronous: a watcher carries the file path to the answer and deletes itself afterwards.
 */
#include "FileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace morvek::app {

namespace {

constexpr int kAnswerWithinMs = 3000;

void OpenFolderOf(const QString& filePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

}  // namespace

void FileManagerReveal::Show(const QString& filePath) const
{
    if (!bus_.isConnected()) {
        OpenFolderOf(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The items, and the start-up notification id, which we have none of.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // With no answer within kAnswerWithinMs (3000 ms), the call ends as an error, which also leads
    // to the fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerWithinMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [filePath](QDBusPendingCallWatcher* done) {
        if (done->isError())
            OpenFolderOf(filePath);
        done->deleteLater();
    });
}

}  // namespace morvek::app
