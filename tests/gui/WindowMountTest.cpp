// File → "Mount as folder", with the real morvek program beside the test.

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>

#include <chrono>

#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "extraction/ArchiveMount.h"
#include "support/Mounts.h"

namespace morvek::testing {
namespace {

// Returns the first File menu action whose visible text is exactly "Mount as folder", or null when
// no action carries that text.
QAction* MountAction(QMenu& menu)
{
    for (QAction* action : menu.actions())
        if (action->text() == QLatin1String("Mount as folder"))
            return action;
    return nullptr;
}

class WindowMountTest : public WindowTest {
protected:
    // The File menu is taken to be the menu of the first action on the window's menu bar.
    QMenu& FileMenu() { return *form->menuBar()->actions().front()->menu(); }
};

TEST_F(WindowMountTest, MountAsFolderShowsTheArchiveInTheFileManagerUntilTheWindowCloses)
{
    // An empty reason from WhyFuseIsUnusable means mounts can be tested here; any other text skips
    // the test and is printed as the reason.
    if (const std::string why = WhyFuseIsUnusable(); !why.empty())
        GTEST_SKIP() << "Mounts cannot be tested here: " << why;
    QAction* mount = MountAction(FileMenu());
    ASSERT_TRUE(mount);
    EXPECT_TRUE(mount->isVisible());
    // The test emits aboutToShow by hand, as opening the menu would, and only then reads the
    // action's enabled state.
    Q_EMIT FileMenu().aboutToShow();
    EXPECT_FALSE(mount->isEnabled());  // no archive open yet

    Open(WriteArchive({{"docs\\readme.txt", "hello"}}));
    Q_EMIT FileMenu().aboutToShow();
    ASSERT_TRUE(mount->isEnabled());
    UrlCatcher catcher;
    // File URLs opened through QDesktopServices go to the catcher's Open slot instead of a file
    // manager, so the test learns which folder the window asked to show.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    mount->trigger();
    // The mount's result comes through the event loop. The loop pumps events in 50 ms slices until
    // a URL is caught, an event is recorded, or 20 seconds pass.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         catcher.opened.empty() && events.events.empty() && std::chrono::steady_clock::now() < end;)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The handler is removed before the assertions, because a failing ASSERT returns at once and
    // would leave it registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 1) << ::testing::PrintToString(events.events);
    const std::string folder = catcher.opened.front().toLocalFile().toStdString();
    EXPECT_TRUE(IsMounted(folder));
    EXPECT_EQ(ReadFile(folder + "/docs/readme.txt"), "hello");

    // Closing the window must both unmount the folder and remove it.
    form->close();
    EXPECT_FALSE(IsMounted(folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(WindowMountTest, AMountThatFailsIsReportedWithTheProgramsReason)
{
    if (const std::string why = WhyFuseIsUnusable(); !why.empty())
        GTEST_SKIP() << "Mounts cannot be tested here: " << why;
    const std::string archive = WriteArchive({{"a.txt", "a"}});
    Open(archive);
    // The archive is deleted after it is opened, so the mount program cannot open it. The one
    // recorded event must begin with the program's message; rfind at position 0 is a starts-with
    // test.
    std::filesystem::remove(archive);
    MountAction(FileMenu())->trigger();
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         events.events.empty() && std::chrono::steady_clock::now() < end;)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events.front().rfind("message: morvek: Cannot open file \"" + archive + "\"", 0), 0u)
        << events.events.front();
}

TEST_F(WindowMountTest, TheActionIsHiddenWithoutTheMorvekProgram)
{
    QMenu menu;
    app::OpenedArchive archive;
    // The program path names a file that does not exist in the test folder, so the action must
    // stay hidden.
    app::ArchiveMount absent(menu, (dir_ / "no-such-program"), archive, nullptr);
    EXPECT_FALSE(absent.Action()->isVisible());
}

}  // namespace
}  // namespace morvek::testing
