// A game's folder opened in the window: its archives in a pane of their
// own, the damaged ones marked without a message, and the archive chosen
// (by a click, or through the selection model alone) shown in the list.

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "WindowFixture.h"
#include "game/GameFolderPane.h"

namespace morvek::testing {
namespace {

class GameFolderTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        std::filesystem::create_directories(dir_.Path() / "game/b");
        WriteArchive({{"x.txt", "xx"}, {"y.txt", "yyy"}}, "game/b/two.xarc");
        WriteArchive({{"a1.txt", "a"}}, "game/A.XARC");
        WriteFile(dir_ / "game/damaged.xarc", XArcHeader(0, 10, 132));  // no records at all
        WriteFile(dir_ / "game/notes.txt", "not an archive");
        game_ = dir_ / "game";
    }

    QTreeWidget* Pane() const { return Ui().Game().Pane(); }
    std::string PaneRow(int row, int column = 0) const { return Pane()->topLevelItem(row)->text(column).toStdString(); }

    void OpenFolderFromMenu(const std::string& folder)
    {
        QAction* action = Ui().Game().Action();
        ASSERT_EQ(action->text().toStdString(), "Open folder ...");
        ASSERT_TRUE(action->isEnabled());
        dialogs.folderAnswers.push_back(folder);
        action->trigger();
        Settle();
    }

    // A click on the pane's row, as with the mouse.
    void ClickPaneRow(int row)
    {
        const QRect place = Pane()->visualItemRect(Pane()->topLevelItem(row));
        QTest::mouseClick(Pane()->viewport(), Qt::LeftButton, {}, place.center());
        Settle();
    }

    std::string game_;
};

TEST_F(GameFolderTest, AFolderListsEveryArchiveBelowItAndOpensTheFirst)
{
    EXPECT_FALSE(Pane()->isVisible()) << "no pane before a folder is open";
    OpenFolderFromMenu(game_);
    EXPECT_EQ(dialogs.folderInstructions.back(), "Open folder");
    ASSERT_TRUE(Pane()->isVisible());
    ASSERT_EQ(Pane()->topLevelItemCount(), 3);
    EXPECT_EQ(PaneRow(0), "A.XARC");
    EXPECT_EQ(PaneRow(1), "b/two.xarc");
    EXPECT_EQ(PaneRow(2), "damaged.xarc");
    EXPECT_EQ(PaneRow(1, 1), "2");
    EXPECT_EQ(PaneRow(1, 2), "5 B");
    EXPECT_TRUE(Pane()->topLevelItem(0)->toolTip(0).isEmpty());
    EXPECT_EQ(Pane()->topLevelItem(2)->toolTip(0).toStdString(),
              "Error. Wrong FilesCount. FilesCount: 10 Real files count 0");
    EXPECT_TRUE(events.events.empty()) << "nothing is asked or shown while the folder opens: " << events.events.front();

    EXPECT_EQ(Ui().Archive().Count(), 1);
    EXPECT_EQ(RowName(0), "a1.txt");
    EXPECT_EQ(Panel(1), "File name: A.XARC");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(0));
    EXPECT_EQ(Ui().RecentArchives().front(), game_) << "Recent lists the folder";
}

TEST_F(GameFolderTest, AnArchiveChosenByClickOrThroughTheSelectionModelFillsTheList)
{
    OpenFolderFromMenu(game_);
    SelectRows({0});
    EXPECT_TRUE(Ui().ListView1()->selectionModel()->hasSelection());

    ClickPaneRow(1);
    EXPECT_EQ(Ui().Archive().Count(), 2);
    EXPECT_EQ(RowName(0), "x.txt");
    EXPECT_EQ(Panel(1), "File name: two.xarc");
    EXPECT_FALSE(Ui().ListView1()->selectionModel()->hasSelection()) << "no entry of the other archive stays chosen";
    EXPECT_TRUE(Ui().Hint()->isVisible()) << "no preview of the other archive's entry stays";

    // As a screen reader moves through the pane: the selection model alone.
    Pane()->selectionModel()->setCurrentIndex(Pane()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    Settle();
    EXPECT_EQ(RowName(0), "a1.txt");
    EXPECT_EQ(Panel(1), "File name: A.XARC");
}

TEST_F(GameFolderTest, ChangesWaitingAreAskedAboutAndCancelKeepsTheArchiveAndItsRow)
{
    OpenFolderFromMenu(game_);
    SelectRows({0});
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    ASSERT_TRUE(Ui().Edit().Savearchive1->isEnabled());

    events.yesNoCancelAnswers = {YesNoCancel::Cancel};
    ClickPaneRow(1);
    EXPECT_EQ(events.events.back(),
              "confirm: Confirm: The archive 'A.XARC' has changes that are not saved. Save them?");
    EXPECT_EQ(Panel(1), "File name: A.XARC");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(0)) << "the pane shows the archive still open";

    events.yesNoCancelAnswers = {YesNoCancel::No};
    ClickPaneRow(1);
    EXPECT_EQ(Panel(1), "File name: two.xarc");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(1));
}

TEST_F(GameFolderTest, AFolderGivenAsAnArchiveOpensAsAFolderAndAnArchiveOpenedAloneLeavesThePane)
{
    form->OpenArchive(game_);  // as `morvek-extractor DIR`, a dropped folder or Recent do
    Settle();
    ASSERT_EQ(Pane()->topLevelItemCount(), 3);
    EXPECT_EQ(Panel(1), "File name: A.XARC");

    const std::string alone = WriteArchive({{"z.txt", "z"}}, "alone.xarc");
    Open(alone);
    EXPECT_EQ(RowName(0), "z.txt");
    EXPECT_EQ(Pane()->currentItem(), nullptr) << "no archive of the folder is open";

    dialogs.folderAnswers.push_back(std::nullopt);
    Ui().Game().Action()->trigger();
    Settle();
    EXPECT_EQ(RowName(0), "z.txt") << "a cancelled folder dialog changes nothing";

    form->OpenArchive(dir_ / "missing");
    Settle();
    EXPECT_EQ(RowName(0), "z.txt");
}

}  // namespace
}  // namespace morvek::testing
