// A game's folder opened in the window: its archives in a pane of their
// own, the damaged ones marked without a message, and the archive chosen
// (by a click, or through the selection model alone) shown in the list.

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "WindowFixture.h"
#include "browser/EntryBrowser.h"
#include "game/FindInArchives.h"
#include "game/GameFolderPane.h"

namespace morvek::testing {
namespace {

// The folder holds two good archives, one in a subfolder, a damaged archive and a text file that
// must not be listed.
class GameFolderTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        std::filesystem::create_directories(dir_.Path() / "game/b");
        WriteArchive({{"x.txt", "xx"}, {"y.txt", "yyy"}}, "game/b/two.xarc");
        WriteArchive({{"a1.txt", "a"}}, "game/A.XARC");
        // Only a header with no records, so the pane reports a wrong file count for it.
        WriteFile(dir_ / "game/damaged.xarc", XArcHeader(0, 10, 132));  // no records at all
        WriteFile(dir_ / "game/notes.txt", "not an archive");
        // A string, so it can be queued as a folder dialog answer and compared with
        // RecentArchives.
        game_ = dir_ / "game";
    }

    QTreeWidget* Pane() const { return Ui().Game().Pane(); }
    // Column 0 is the archive's path below the folder, 1 its entry count, 2 its size; for
    // b/two.xarc that is 2 entries of 2 and 3 bytes, "5 B".
    std::string PaneRow(int row, int column = 0) const { return Pane()->topLevelItem(row)->text(column).toStdString(); }

    void OpenFolderFromMenu(const std::string& folder)
    {
        QAction* action = Ui().Game().Action();
        ASSERT_EQ(action->text().toStdString(), "Open folder ...");
        ASSERT_TRUE(action->isEnabled());
        // The answer the fake folder dialog returns when the action asks.
        dialogs.folderAnswers.push_back(folder);
        action->trigger();
        Settle();
    }

    // A click on the pane's row, as with the mouse.
    void ClickPaneRow(int row)
    {
        // The row's centre in viewport coordinates, where the click is sent.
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
    // notes.txt is not an archive and is left out; damaged.xarc is listed.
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

    // The first archive listed, A.XARC, is opened without being chosen.
    EXPECT_EQ(Ui().Archive().Count(), 1);
    EXPECT_EQ(RowName(0), "a1.txt");
    EXPECT_EQ(Panel(1), "File name: A.XARC");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(0));
    EXPECT_EQ(Ui().RecentArchives().front(), game_) << "Recent lists the folder";
}

TEST_F(GameFolderTest, AnArchiveChosenByClickOrThroughTheSelectionModelFillsTheList)
{
    OpenFolderFromMenu(game_);
    // An entry is chosen first so the check after the switch can show it cleared.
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
    // Yes to the delete question leaves a change not saved, which enables Save archive.
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    ASSERT_TRUE(Ui().Edit().Savearchive1->isEnabled());

    // Cancel at the save question must keep A.XARC open and move the pane's current row back to
    // it.
    events.yesNoCancelAnswers = {YesNoCancel::Cancel};
    ClickPaneRow(1);
    EXPECT_EQ(events.events.back(),
              "confirm: Confirm: The archive 'A.XARC' has changes that are not saved. Save them?");
    EXPECT_EQ(Panel(1), "File name: A.XARC");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(0)) << "the pane shows the archive still open";

    // No discards the change and the clicked archive opens.
    events.yesNoCancelAnswers = {YesNoCancel::No};
    ClickPaneRow(1);
    EXPECT_EQ(Panel(1), "File name: two.xarc");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(1));
}

TEST_F(GameFolderTest, AFolderGivenAsAnArchiveOpensAsAFolderAndAnArchiveOpenedAloneLeavesThePane)
{
    // A folder path given to OpenArchive opens as a folder and fills the pane.
    form->OpenArchive(game_);  // as `morvek-extractor DIR`, a dropped folder or Recent do
    Settle();
    ASSERT_EQ(Pane()->topLevelItemCount(), 3);
    EXPECT_EQ(Panel(1), "File name: A.XARC");

    const std::string alone = WriteArchive({{"z.txt", "z"}}, "alone.xarc");
    Open(alone);
    EXPECT_EQ(RowName(0), "z.txt");
    // The pane stays, but none of its rows is current.
    EXPECT_EQ(Pane()->currentItem(), nullptr) << "no archive of the folder is open";

    // nullopt stands for a cancelled dialog.
    dialogs.folderAnswers.push_back(std::nullopt);
    Ui().Game().Action()->trigger();
    Settle();
    EXPECT_EQ(RowName(0), "z.txt") << "a cancelled folder dialog changes nothing";

    // A path that does not exist leaves the open archive as it was.
    form->OpenArchive(dir_ / "missing");
    Settle();
    EXPECT_EQ(RowName(0), "z.txt");
}

class FindInArchivesTest : public GameFolderTest {
protected:
    app::FindInArchives& Find() const { return Ui().Find(); }

    // Ctrl+Shift+F, the text typed and Enter, as a person would; waits
    // until the search is done.
    void FindTyped(const std::string& text, bool contents = false)
    {
        PressCtrlShiftF();
        Settle();
        ASSERT_TRUE(Find().Dock()->isVisible());
        ASSERT_TRUE(Find().TextBox()->hasFocus());
        // Index 0 searches entry names, 1 their contents.
        Find().LookingFor()->setCurrentIndex(contents ? 1 : 0);
        Find().TextBox()->clear();
        QTest::keyClicks(Find().TextBox(), QString::fromStdString(text));
        QTest::keyClick(Find().TextBox(), Qt::Key_Return);
        // A failure here ends the helper and returns to the test; the search gets 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!Find().Searching(), 10000);
    }

    // The shortcut reaches the window the person works in.
    void PressCtrlShiftF()
    {
        // The Ctrl+Shift+F key only works while the window is active, so it is activated and
        // awaited first.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        Settle();
    }

    std::vector<std::string> Match(int row) const
    {
        std::vector<std::string> cells;
        // Five columns: archive, entry, size, offset and context.
        for (int column = 0; column < 5; ++column)
            cells.push_back(Find().Results()->topLevelItem(row)->text(column).toStdString());
        return cells;
    }

    void DoubleClickMatch(int row)
    {
        // The first click of a double-click selects the row.
        const QRect place = Find().Results()->visualItemRect(Find().Results()->topLevelItem(row));
        QTest::mouseClick(Find().Results()->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(Find().Results()->viewport(), Qt::LeftButton, {}, place.center());
        Settle();
    }

    std::string CurrentEntryName() const { return RowName(Ui().CurrentRow()); }
};

TEST_F(FindInArchivesTest, NamesAreFoundInEveryArchiveAndAMatchChosenShowsItsEntry)
{
    OpenFolderFromMenu(game_);
    FindTyped("Y.TXT");
    ASSERT_EQ(Find().Results()->topLevelItemCount(), 1);
    // The search for "Y.TXT" finds y.txt, 3 bytes; a name match leaves offset and context empty.
    EXPECT_EQ(Match(0), (std::vector<std::string>{"b/two.xarc", "y.txt", "3", "", ""}));
    // Three archives are counted, damaged.xarc among them.
    EXPECT_EQ(Find().Summary()->text().toStdString(), "1 match in 3 archives");

    DoubleClickMatch(0);
    EXPECT_EQ(Panel(1), "File name: two.xarc");
    EXPECT_EQ(Pane()->currentItem(), Pane()->topLevelItem(1));
    EXPECT_EQ(CurrentEntryName(), "y.txt");
    EXPECT_TRUE(Ui().ListView1()->selectionModel()->isRowSelected(Ui().CurrentRow(), {}));

    // The filter hides the entry: choosing the match shows it again.
    FindTyped("a1");
    // A filter that hides every entry; choosing the match must clear it.
    Ui().Browser().FilterBox()->setText(QStringLiteral("nothing like it"));
    Settle();
    QTest::keyClick(Find().Results(), Qt::Key_Down);
    QTest::keyClick(Find().Results(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Panel(1), "File name: A.XARC");
    EXPECT_TRUE(Ui().Browser().FilterBox()->text().isEmpty());
    EXPECT_EQ(CurrentEntryName(), "a1.txt");
}

TEST_F(FindInArchivesTest, ContentIsFoundWithItsOffsetAndContextInEitherCaseAndInUtf16)
{
    std::filesystem::remove_all(dir_.Path() / "game");
    std::filesystem::create_directories(dir_.Path() / "game");
    // "STONE" in UTF-16LE is 10 bytes with zeros between; the length argument keeps those zeros in
    // the string.
    WriteArchive({{"walls.txt", "Stone walls,\nstone floors"}, {"u16.dat", std::string("S\0T\0O\0N\0E\0", 10)}},
                 "game/base.xarc");
    OpenFolderFromMenu(game_);

    FindTyped("stone", true);
    ASSERT_EQ(Find().Results()->topLevelItemCount(), 2) << Find().Summary()->text().toStdString();
    // walls.txt is 12 + 1 + 12 = 25 bytes; the first match is "Stone" at 0, and the newline shows
    // as a dot in the context.
    EXPECT_EQ(Match(0), (std::vector<std::string>{"base.xarc", "walls.txt", "25", "0", "Stone walls,.stone floors"}));
    // The second match is "stone" after "Stone walls,\n", at 13.
    EXPECT_EQ(Match(1)[3], "13");

    // MatchCase leaves only the lowercase match; the second click turns it off again.
    Find().MatchCase()->click();
    FindTyped("stone", true);
    EXPECT_EQ(Find().Results()->topLevelItemCount(), 1);
    Find().MatchCase()->click();
    // With UTF-16 also searched, the match in u16.dat is a third result.
    Find().Utf16()->click();
    FindTyped("stone", true);
    ASSERT_EQ(Find().Results()->topLevelItemCount(), 3);
    EXPECT_EQ(Match(2)[1], "u16.dat");

    DoubleClickMatch(2);
    EXPECT_EQ(CurrentEntryName(), "u16.dat");
}

TEST_F(FindInArchivesTest, ASearchCanBeStoppedAndNothingIsFoundWithoutAnArchive)
{
    // With no archive or folder open nothing is searched, and the summary says so.
    FindTyped("anything");
    EXPECT_EQ(Find().Summary()->text().toStdString(), "Open an archive or a folder first");

    std::filesystem::create_directories(dir_.Path() / "big");
    // An entry of 1 << 30 bytes keeps a content search running long enough for Stop to be pressed.
    ASSERT_TRUE(WriteSparseXArc(dir_ / "big/huge.xarc", {{"a.txt", "x"}}, "huge.bin", 1 << 30, "head"));
    OpenFolderFromMenu(dir_ / "big");
    PressCtrlShiftF();
    Find().LookingFor()->setCurrentIndex(1);
    QTest::keyClicks(Find().TextBox(), QStringLiteral("never there"));
    QTest::keyClick(Find().TextBox(), Qt::Key_Return);
    // Checked right after Return, with no Settle, while the search is still going.
    EXPECT_TRUE(Find().Searching());
    EXPECT_TRUE(Find().StopButton()->isEnabled());
    QTest::mouseClick(Find().StopButton(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Find().Searching());
    EXPECT_NE(Find().Summary()->text().toStdString().find("stopped"), std::string::npos)
        << Find().Summary()->text().toStdString();
    EXPECT_TRUE(Find().FindButton()->isEnabled());
}

}  // namespace
}  // namespace morvek::testing
