// "Open containing folder" through the file manager's D-Bus interface, on
// a private session bus of the test's own with a stand-in file manager.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "qtsupport/FileManagerReveal.h"

namespace morvek::testing {
namespace {

// What a file manager offers on the bus, and what it was asked to show.
class StandInFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Every URI sent to ShowItems, in the order they arrive.
    QStringList shown;
    QString startupId;

public Q_SLOTS:
    // Its name and arguments match the interface's ShowItems method, and ExportAllSlots puts it on
    // the bus.
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown += uris;
        startupId = startup;
    }
};

// Gets the file URLs that QDesktopServices would otherwise hand to the desktop.
class FolderCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened.push_back(url); }
};

template <class Done> bool WaitFor(Done done)
{
    // Checks every 20 ms for up to 5000 ms while events run.
    for (int waited = 0; !done() && waited < 5000; waited += 20)
        QTest::qWait(20);
    return done();
}

TEST(FileManagerRevealTest, TheFileManagerShowsTheFileElseItsFolderOpens)
{
    QProcess daemon;
    // --nofork keeps the daemon a child that QProcess can end, and --print-address writes the bus
    // address as its first line.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForReadyRead(5000)) << "dbus-daemon did not start";
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
    // Separate named connections for the service side and the caller side.
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("window"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());

    StandInFileManager fileManager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    // Taking the well-known name is what makes callers find the object.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    FolderCatcher folders;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "Open");

    const QString archive = QStringLiteral("/srv/games/my data/game.xarc");
    app::FileManagerReveal(client).Show(archive);
    EXPECT_TRUE(WaitFor([&] { return !fileManager.shown.isEmpty(); }));
    // The space in the path comes out as %20 in the file URL.
    EXPECT_EQ(fileManager.shown.join(QLatin1Char('|')).toStdString(), "file:///srv/games/my%20data/game.xarc");
    EXPECT_EQ(fileManager.startupId, QString());
    // A short wait shows that no folder was opened as well.
    QTest::qWait(100);
    EXPECT_TRUE(folders.opened.isEmpty());

    // No file manager on the bus: the folder opens.
    ASSERT_TRUE(service.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    app::FileManagerReveal(client).Show(archive);
    EXPECT_TRUE(WaitFor([&] { return !folders.opened.isEmpty(); }));
    EXPECT_EQ(folders.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/srv/games/my data"))});
    // Nothing more reached the object after its name was given up.
    EXPECT_EQ(fileManager.shown.size(), 1);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("window"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

}  // namespace
}  // namespace morvek::testing

#include "FileManagerRevealTest.moc"
