// File -> "Compare with ...": the window's list against another archive. The
// status of every row, the other archive's entries as greyed rows previewed
// from its bytes (chosen by a click and by a screen reader), "Differences
// only" with the filter, the "Compare" tab of a changed picture, a damaged
// other archive, and the end of a comparison.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <iostream>

#include "Person.h"
#include "RealDialogs.h"
#include "WindowFixture.h"
#include "browser/FolderTreeModel.h"
#include "compare/SamePlaces.h"
#include "fixtures/TmEncoder.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtUserEvents.h"
#include "settings/IniFile.h"

namespace morvek::testing {
namespace {

// A TM of one 8 x 4 image in palette colour 0, but for `changed` pixels of
// colour 1 in its first row; colour 1 differs from colour 0 by 4 in blue.
std::string TextureWithChangedPixels(int changed, std::int32_t width = 8)
{
    // A two-colour palette and one image named "wall", width by 4; the lambda gives colour 1 where
    // y is 0 and x is below `changed`, so 3 changed in 8 x 4 makes 3 of 32 pixels differ.
    TmFileSpec tm;
    tm.chunks = {PaletteChunk({{10, 20, 30}, {10, 20, 34}}),
                 ImageChunk("wall", width, 4, 1, [&](int x, int y, int) { return y == 0 && x < changed ? 1 : 0; })};
    return BuildTm(tm);
}

// A row is chosen by a mouse click on its cell or by selecting it through the accessible table
// interface.
enum class Chooser { Click, ScreenReader };

class CompareTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fixed size, so rows and tabs that Choose and the tests click have on-screen
        // rectangles.
        form->resize(900, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    app::ArchiveCompare& Compare() const { return Ui().Compare(); }

    // "Compare with ..." answered in the window's file dialog.
    void CompareWith(const std::string& path)
    {
        // Queued before the trigger, so the file dialog the action opens takes this path as its
        // answer.
        dialogs.openAnswers.push_back(path);
        ASSERT_TRUE(Compare().Actions().compareWith->isEnabled());
        Compare().Actions().compareWith->trigger();
        Settle();
    }

    // Linear search by shown name; -1 when the name is not listed, as after the comparison stops.
    int RowOf(const std::string& name) const
    {
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            if (RowName(row) == name)
                return row;
        return -1;
    }
    std::string StatusOf(const std::string& name) const
    {
        // Column 4 is Status, present only while comparing.
        const int row = RowOf(name);
        return row < 0 ? "<not listed>" : Ui().Model().index(row, 4).data().toString().toStdString();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            names.push_back(RowName(row));
        return names;
    }

    void Choose(const std::string& name, Chooser chooser)
    {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        QTableView* list = Ui().ListView1();
        if (chooser == Chooser::Click) {
            // Scrolled first, since the click goes to the row's visual rectangle and needs it on
            // screen.
            list->scrollTo(Ui().Model().index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(Ui().Model().index(row, 0)).center());
        } else {
            // Every selected row is unselected before the one is selected, through the table
            // interface a screen reader uses.
            QAccessibleTableInterface* rows = QAccessible::queryAccessibleInterface(list)->tableInterface();
            ASSERT_NE(rows, nullptr);
            for (int selected : rows->selectedRows())
                rows->unselectRow(selected);
            rows->selectRow(row);
        }
        Settle();
    }

    std::string ShownText() const
    {
        // Empty while the bytes view is hidden, as when a picture is shown.
        return Ui().BytesView()->isVisible() ? Ui().BytesView()->Text()->toPlainText().toStdString() : "";
    }
    QSize ShownPicture() const
    {
        const Bitmap* picture = Ui().Image1()->Picture();
        // An invalid size when no picture is set.
        return picture ? QSize(picture->Width(), picture->Height()) : QSize();
    }
    bool CompareTabShown() const
    {
        QTabWidget* tabs = Ui().PreviewTabs();
        // Whether the Compare tab is present in the tab bar, not whether it is current.
        return tabs->isTabVisible(tabs->indexOf(Compare().PictureTab()));
    }

    // Entries paired by name ("/" read as "\", letter case kept) and told
    // apart by their bytes.
    void OpenAndCompareTheTwoVersions()
    {
        // Pairs by name and bytes: "same" and "changed" in place, "gone" old only, "new" new only,
        // the "old name"/"new name" pair of equal bytes, "/" against "\\" for the same name,
        // "Case"/"case" of equal bytes, and a picture with 3 pixels changed.
        const std::string old = WriteArchive({{"same.txt", "unchanged bytes"},
                                              {"changed.txt", "old text"},
                                              {"gone.txt", "removed text, only in the old archive"},
                                              {"old name.txt", "moved bytes"},
                                              {"dir/sep.txt", "separator"},
                                              {"Case.txt", "only the case of the name"},
                                              {"wall.tm", TextureWithChangedPixels(0)}},
                                             "old.xarc");
        Open(WriteArchive({{"same.txt", "unchanged bytes"},
                           {"changed.txt", "new text!"},
                           {"new.txt", "added"},
                           {"new name.txt", "moved bytes"},
                           {"dir\\sep.txt", "separator"},
                           {"case.txt", "only the case of the name"},
                           {"wall.tm", TextureWithChangedPixels(3)}},
                          "new.xarc"));
        // The open archive is the new version; the old one is the other side.
        CompareWith(old);
    }
};

TEST_F(CompareTest, TheStatusColumnTellsEveryRowsStatusAfterTheFourColumns)
{
    OpenAndCompareTheTwoVersions();
    const struct {
        const char* name;
        const char* status;
    } cases[] = {
        {"same.txt", ""},
        {"changed.txt", "changed"},
        {"new.txt", "added"},
        {"gone.txt", "removed"},
        {"new name.txt", "renamed from 'old name.txt'"},
        {"dir\\sep.txt", ""},                     // "/" and "\" name the same entry
        {"case.txt", "renamed from 'Case.txt'"},  // letter case makes another name
        {"wall.tm", "changed"},
    };
    for (const auto& [name, status] : cases)
        EXPECT_EQ(StatusOf(name), status) << name;
    // Eight rows: the seven entries of the open archive and the removed "gone.txt".
    EXPECT_EQ(Ui().Model().rowCount(), 8) << "seven entries and the removed one";

    const char* const headers[] = {"File name", "Type", "Size", "Unknown", "Status"};
    ASSERT_EQ(Ui().Model().columnCount(), 5);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(Ui().Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                  headers[column]);
    // Changed counts "changed.txt" and "wall.tm"; renamed counts the moved name and the case
    // change.
    EXPECT_EQ(Compare().Note()->text().toStdString(), "Against 'old.xarc': 2 changed, 1 added, 1 removed, 2 renamed");
}

// A row chosen before the comparison stays chosen whole, its Status cell
// too, when the comparison comes and when it comes again.
TEST_F(CompareTest, ARowChosenBeforeComparingStaysChosenWhole)
{
    const std::string old = WriteArchive({{"a.txt", "old"}, {"b.txt", "same"}}, "old.xarc");
    Open(WriteArchive({{"a.txt", "new!"}, {"b.txt", "same"}}, "new.xarc"));
    // Chosen before comparing; the loop compares twice, and the Status cell that appears must join
    // the row's selection each time.
    Choose("a.txt", Chooser::Click);
    for (int run = 0; run < 2; ++run) {
        CompareWith(old);
        const QModelIndex status = Ui().Model().index(RowOf("a.txt"), 4);
        EXPECT_EQ(status.data().toString().toStdString(), "changed");
        EXPECT_TRUE(Ui().ListView1()->selectionModel()->isSelected(status)) << "run " << run;
        EXPECT_EQ(ShownText(), "new!");
    }
}

TEST_F(CompareTest, AClickOnTheStatusHeaderSortsByStatusAndTheFourWidthsAreStoredAsTheyWere)
{
    QHeaderView* header = Ui().ListView1()->horizontalHeader();
    OpenAndCompareTheTwoVersions();
    // Columns 1 and 4 resized before the Status header is clicked by its position.
    header->resizeSection(1, 77);
    header->resizeSection(4, 123);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    Settle();
    std::vector<std::string> statuses;
    for (int row = 0; row < Ui().Model().rowCount(); ++row)
        statuses.push_back(Ui().Model().index(row, 4).data().toString().toStdString());
    // Sorted by plain string order, so "renamed from 'old name.txt'" comes last, after "renamed
    // from 'Case.txt'".
    EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end())) << statuses.front() << " ... " << statuses.back();
    EXPECT_EQ(statuses.back(), "renamed from 'old name.txt'");

    form->close();
    // Only the four browse columns are stored, Type with its new width 77; the Status column's
    // width is not.
    EXPECT_EQ(IniFile::Load(SettingsPath()).Value("Browse", "ColumnWidths").value_or(""), "300,77,70,70");
}

TEST_F(CompareTest, StoppingTheComparisonTakesTheColumnAndTheRemovedRowsAway)
{
    OpenAndCompareTheTwoVersions();
    // The removed row is chosen when stopping, so its removal also has to leave the selection.
    Choose("gone.txt", Chooser::Click);
    Compare().Actions().stopComparing->trigger();
    Settle();
    EXPECT_EQ(Ui().Model().columnCount(), 4);
    EXPECT_EQ(Ui().Model().rowCount(), 7);
    EXPECT_EQ(RowOf("gone.txt"), -1);
    EXPECT_FALSE(Compare().Actions().differencesOnly->isEnabled());
    EXPECT_FALSE(Compare().Note()->isVisible());
}

// Parameterised over Chooser, so the removed row behaves the same however it is chosen.
class RemovedRowTest : public CompareTest, public ::testing::WithParamInterface<Chooser> {};

TEST_P(RemovedRowTest, IsGreyedPreviewsTheOtherArchivesBytesAndCannotBeTakenOutOrChanged)
{
    // The old archive holds a 16-wide picture the new one lacks; the new one's picture is 8 wide,
    // so the shown size tells whose bytes were read.
    const std::string old = WriteArchive({{"keep.txt", "kept"},
                                          {"gone.txt", "the old archive's own words"},
                                          {"pictures\\gone.tm", TextureWithChangedPixels(0, 16)}},
                                         "old.xarc");
    Open(WriteArchive({{"keep.txt", "kept"}, {"pictures\\here.tm", TextureWithChangedPixels(2)}}, "new.xarc"));
    CompareWith(old);

    Choose("gone.txt", GetParam());
    const int row = RowOf("gone.txt");
    // Greyed with the palette's disabled text colour, and described for screen readers.
    EXPECT_EQ(Ui().Model().index(row, 0).data(Qt::ForegroundRole).value<QColor>(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(Ui().Model().index(row, 0).data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              "Removed: only the other archive holds it");
    EXPECT_NE(ShownText().find("the old archive's own words"), std::string::npos) << ShownText();
    // The line panel counts rows from 1.
    EXPECT_EQ(Panel(0), "Line:" + std::to_string(row + 1));
    // The actions that would take out or change an entry are all disabled on a removed row.
    for (QAction* action : {Ui().Extract1(), Ui().ExtractWithFolders1(), Ui().Edit().Delete1, Ui().Edit().Rename1,
                            Ui().Edit().Replaceentry1})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    Choose("pictures\\gone.tm", GetParam());
    EXPECT_EQ(ShownPicture(), QSize(16, 4)) << "the old archive's picture, not one of this archive";
    // Choosing a row of this archive enables extracting again.
    Choose("keep.txt", GetParam());
    EXPECT_EQ(ShownText(), "kept");
    EXPECT_TRUE(Ui().Extract1()->isEnabled());
    Choose("pictures\\here.tm", GetParam());
    EXPECT_EQ(ShownPicture(), QSize(8, 4));
}

INSTANTIATE_TEST_SUITE_P(ByClickAndByScreenReader, RemovedRowTest,
                         ::testing::Values(Chooser::Click, Chooser::ScreenReader));

TEST_F(CompareTest, DifferencesOnlyHidesTheSameRowsWithinTheFilterAndTheFolder)
{
    // Folder "a" has one same, one changed and one removed entry; folder "b" one removed, one
    // same, and in the new archive one added.
    const std::string old = WriteArchive({{"a\\same.txt", "s"},
                                          {"a\\changed.txt", "1"},
                                          {"a\\gone.txt", "g"},
                                          {"b\\gone.bin", "b"},
                                          {"b\\same.bin", "t"}},
                                         "old.xarc");
    Open(WriteArchive({{"a\\same.txt", "s"}, {"a\\changed.txt", "22"}, {"b\\same.bin", "t"}, {"b\\new.bin", "n"}},
                      "new.xarc"));
    CompareWith(old);
    // Differences only hides "a\\same.txt" and "b\\same.bin"; the names are sorted because the
    // test does not rely on row order.
    Compare().Actions().differencesOnly->trigger();
    Settle();
    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(sorted(Names()), (List{"a\\changed.txt", "a\\gone.txt", "b\\gone.bin", "b\\new.bin"}));

    QLineEdit* filter = Ui().Browser().FilterBox();
    // Typed into the filter, which narrows within the differences to folder "a"'s two.
    QTest::keyClicks(filter, QStringLiteral("*.txt"));
    Settle();
    EXPECT_EQ(sorted(Names()), (List{"a\\changed.txt", "a\\gone.txt"}));

    filter->clear();
    Settle();
    // Folder "b" is looked up among the root row's children and clicked in the pane.
    const QModelIndex folderB = [&] {
        const QModelIndex root = Ui().Browser().Folders().RootIndex();
        for (int row = 0; row < Ui().Browser().Folders().rowCount(root); ++row)
            if (Ui().Browser().Folders().index(row, 0, root).data().toString() == QLatin1String("b"))
                return Ui().Browser().Folders().index(row, 0, root);
        return QModelIndex();
    }();
    ASSERT_TRUE(folderB.isValid());
    QTreeView* pane = Ui().Browser().FolderPane();
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->visualRect(folderB).center());
    Settle();
    EXPECT_EQ(sorted(Names()), (List{"b\\gone.bin", "b\\new.bin"}));

    // Turning differences off keeps folder "b" chosen and brings back its unchanged entry.
    Compare().Actions().differencesOnly->trigger();
    Settle();
    EXPECT_EQ(sorted(Names()), (List{"b\\gone.bin", "b\\new.bin", "b\\same.bin"}));
}

TEST_F(CompareTest, AChangedPictureShowsItsCountsSideBySideInASwipeAndAsTheDifference)
{
    OpenAndCompareTheTwoVersions();
    Choose("changed.txt", Chooser::Click);
    // A text entry leaves the Compare tab hidden.
    EXPECT_FALSE(CompareTabShown()) << "no pictures to compare";
    Choose("wall.tm", Chooser::Click);
    ASSERT_TRUE(CompareTabShown());
    QTabWidget* tabs = Ui().PreviewTabs();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                      tabs->tabBar()->tabRect(tabs->indexOf(Compare().PictureTab())).center());
    Settle();
    app::PictureComparison& view = *Compare().PictureTab();
    ASSERT_TRUE(view.isVisible());
    // Of 8 x 4 = 32 pixels, 3 differ, each only in the third channel by 34 - 30 = 4.
    EXPECT_EQ(view.Counts()->text().toStdString(), "3 of 32 pixels differ, largest channel difference 4");

    app::ComparisonCanvas& canvas = *view.Canvas();
    // Side by side with a gap, 8 + 8 + 8 wide and 4 high here.
    EXPECT_EQ(canvas.sizeHint(), QSize(8 + 8 + 8, 4)) << "before, a gap, now";

    QTest::mouseClick(view.ModeButton(app::PictureComparison::Mode::Difference), Qt::LeftButton);
    ASSERT_EQ(view.CurrentMode(), app::PictureComparison::Mode::Difference);
    // The largest difference, 4, is scaled to 255: the third byte of pixel 0 reads 255, while
    // pixel 3 (bytes from 3 * 3) and row 1 read 0.
    const Bitmap& difference = *canvas.Difference();
    // A difference of 4 in 255, the largest, shows white in its channel;
    // equal pixels black.
    EXPECT_EQ(difference.Row(0)[2], 255);
    EXPECT_EQ(difference.Row(0)[3 * 3 + 2], 0);
    EXPECT_EQ(difference.Row(1)[2], 0);

    // The swipe by the keyboard alone: its button pressed with Space, the
    // divider moved with the arrow keys.
    QTest::keyClick(view.ModeButton(app::PictureComparison::Mode::Swipe), Qt::Key_Space);
    ASSERT_EQ(view.CurrentMode(), app::PictureComparison::Mode::Swipe);
    EXPECT_EQ(canvas.sizeHint(), QSize(8, 4));
    EXPECT_EQ(canvas.Divider(), 4);
    canvas.setFocus();
    QTest::keyClick(&canvas, Qt::Key_Right);
    EXPECT_EQ(canvas.Divider(), 5);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(2, 1));
    EXPECT_EQ(canvas.Divider(), 2);
    EXPECT_FALSE(canvas.accessibleName().isEmpty());

    // A plain row hides the tab and brings the preview tab back.
    Choose("same.txt", Chooser::Click);
    EXPECT_FALSE(CompareTabShown());
    EXPECT_EQ(tabs->currentIndex(), 0) << "the preview comes back";
}

TEST_F(CompareTest, PicturesOfOtherSizesAreComparedOverTheAreaBothCover)
{
    // Old 8 x 4 with no change, new 4 x 4 with one changed pixel: the shared 4 x 4 area holds 16
    // pixels, one of them different.
    const std::string old = WriteArchive({{"wall.tm", TextureWithChangedPixels(0, 8)}}, "old.xarc");
    Open(WriteArchive({{"wall.tm", TextureWithChangedPixels(1, 4)}}, "new.xarc"));
    CompareWith(old);
    Choose("wall.tm", Chooser::Click);
    Ui().PreviewTabs()->setCurrentWidget(Compare().PictureTab());
    Settle();
    EXPECT_EQ(Compare().PictureTab()->Counts()->text().toStdString(),
              "The sizes differ: 8 x 4 before, 4 x 4 now; of the area both cover, 1 of 16 pixels differ, largest "
              "channel difference 4");
}

TEST_F(CompareTest, OpeningAnotherArchiveEndsTheComparisonWithNothingLeftOfIt)
{
    OpenAndCompareTheTwoVersions();
    Choose("gone.txt", Chooser::Click);
    // The chosen removed row must not carry over: the new archive's own "gone.txt" shows its own
    // bytes.
    Open(WriteArchive({{"other.txt", "x"}, {"gone.txt", "mine"}}, "third.xarc"));
    EXPECT_EQ(Ui().Model().columnCount(), 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.txt", "gone.txt"}));
    EXPECT_FALSE(Compare().Comparing());
    EXPECT_FALSE(Compare().Actions().stopComparing->isEnabled());
    EXPECT_FALSE(Compare().Note()->isVisible());
    Choose("gone.txt", Chooser::Click);
    EXPECT_EQ(ShownText(), "mine") << "this archive's entry, not the old one's";
}

// Another archive opened while the worker still compares: the comparison's
// result is dropped when it comes, whichever comes first.
TEST_F(CompareTest, AnArchiveOpenedWhileComparingGetsNoRowsOfTheComparison)
{
    // 20,000 entries make the comparison take long enough for the timer below to fire during it;
    // the new archive lacks the last one.
    std::vector<XArcFixtureEntry> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back({"e" + std::to_string(i) + ".txt", std::to_string(i)});
    const std::string old = WriteArchive(many, "old.xarc");
    many.pop_back();
    Open(WriteArchive(many, "new.xarc"));
    const std::string third = WriteArchive({{"third.txt", "3"}}, "third.xarc");
    bool openedWhileBusy = false;
    // A zero-delay timer runs at the next turn of the event loop, inside CompareWith's trigger or
    // settle; it records whether the worker was busy and opens the third archive.
    QTimer::singleShot(0, form.get(), [&] {
        openedWhileBusy = Compare().Busy();
        form->OpenArchive(third);
    });
    CompareWith(old);
    Settle();
    EXPECT_FALSE(Compare().Comparing());
    EXPECT_EQ(Ui().Model().columnCount(), 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"third.txt"}));
    EXPECT_FALSE(Compare().Note()->isVisible());
    EXPECT_TRUE(Compare().Actions().compareWith->isEnabled());
    // Only a note on stderr if the comparison had finished first; the checks above hold either
    // way.
    if (!openedWhileBusy)
        std::cerr << "(the comparison ended before the archive was opened)\n";
}

// The real file dialog and the real message box, as a person meets them.
class ComparePersonTest : public CompareTest {
protected:
    void SetUp() override
    {
        // WindowTest::SetUp is called directly rather than CompareTest's, so the real dialogs are
        // put over the form before it is sized and shown.
        WindowTest::SetUp();
        real_.ShowOver(form.get());
        form->resize(900, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The form goes before the real dialogs stop.
        form.reset();
        real_.Stop();
    }
    // Hands out the real file dialogs in place of the queued answers.
    app::FileDialogs& Dialogs() override { return real_.Files(); }

    RealDialogs real_;
};

TEST_F(ComparePersonTest, TheOtherArchiveIsChosenInTheFileDialogAndADamagedOneIsToldWithNothingChanged)
{
    const std::string old = WriteArchive({{"a.txt", "old"}}, "old.xarc");
    const std::string current = WriteArchive({{"a.txt", "new"}, {"b.txt", "b"}}, "new.xarc");
    {
        // Each Person, in its own block, answers one "Open" dialog by typing the path.
        Person person;
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, current); });
        Ui().Open1()->trigger();
        ASSERT_TRUE(person.WaitUntilDone());
    }
    {
        Person person;
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, old); });
        Compare().Actions().compareWith->trigger();
        ASSERT_TRUE(person.WaitUntilDone());
    }
    Settle();
    EXPECT_EQ(StatusOf("a.txt"), "changed");
    EXPECT_EQ(StatusOf("b.txt"), "added");

    const std::string damaged = dir_ / "damaged.xarc";
    WriteFile(damaged, "not an archive at all");
    // The message box is titled with the application's display name as Plain gives it; the chained
    // Then answers the file dialog and then presses OK on the box.
    const std::string title = Plain(QApplication::applicationDisplayName());
    Person person;
    person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, damaged); }).Then(title, [](QWidget* box) {
        Click(box, "OK");
    });
    Compare().Actions().compareWith->trigger();
    ASSERT_TRUE(person.WaitUntilDone());
    Settle();
    // Two windows were seen, the second with text; the comparison already shown stays.
    ASSERT_EQ(person.Seen().size(), 2u);
    EXPECT_FALSE(person.Seen()[1].text.empty());
    EXPECT_EQ(StatusOf("a.txt"), "changed") << "the comparison shown stays";
    EXPECT_EQ(Ui().Model().rowCount(), 2);
}

// The window's shortcut for catalogues of the same places finds what
// DiffArchives finds, with blocks of 4 bytes so that entries cross them.
TEST(CompareArchives, FindWhatDiffArchivesFindsWhetherThePlacesAreTheSameOrNot)
{
    using Entries = std::vector<XArcFixtureEntry>;
    // Cases of small catalogues before and after, run through both DiffArchives and
    // CompareArchives on the same catalogues.
    const struct {
        const char* what;
        Entries before;
        Entries after;
    } cases[] = {
        {"a copy", {{"a", "12345678"}, {"b", ""}, {"c", "xyz"}}, {{"a", "12345678"}, {"b", ""}, {"c", "xyz"}}},
        {"bytes changed in place, the last of a long entry",
         {{"a", "123456789"}, {"b", "xy"}},
         {{"a", "12345678X"}, {"b", "xy"}}},
        {"two entries in one block, the second changed",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"a", "1"}, {"b", "X"}, {"c", "3"}}},
        {"names of one name, the second changed", {{"d", "11"}, {"d", "22"}}, {{"d", "11"}, {"d", "2X"}}},
        {"an entry grown: other places", {{"a", "1"}, {"b", "2"}}, {{"a", "11"}, {"b", "2"}}},
        {"renamed, removed and added", {{"a", "same"}, {"b", "gone"}}, {{"c", "same"}, {"d", "new"}}},
    };
    TempDir dir;
    for (const auto& [what, before, after] : cases) {
        // The same two paths are written again for each case.
        const std::string oldPath = dir / "old.xarc", newPath = dir / "new.xarc";
        WriteFile(oldPath, BuildXArc(before));
        WriteFile(newPath, BuildXArc(after));
        LoadedCatalogue oldCatalogue = LoadCatalogue(oldPath), newCatalogue = LoadCatalogue(newPath);
        ASSERT_TRUE(oldCatalogue.catalogue && newCatalogue.catalogue) << what;
        const DiffSide oldSide{*oldCatalogue.catalogue, oldPath, "old"},
            newSide{*newCatalogue.catalogue, newPath, "new"};
        const Result<ArchiveDifferences> expected = DiffArchives(oldSide, newSide, {});
        // Per the comment above, 4 is the block size, so entries of one to nine bytes share and
        // cross blocks.
        const Result<ArchiveDifferences> found = app::CompareArchives(oldSide, newSide, 1, 4);
        ASSERT_TRUE(expected && found) << what;
        // Each difference becomes (status, old index, new index), and the lists must match in
        // order.
        const auto listed = [](const ArchiveDifferences& differences) {
            std::vector<std::array<int, 3>> list;
            for (const EntryDifference& d : differences.differences)
                list.push_back({static_cast<int>(d.status), d.oldIndex, d.newIndex});
            return list;
        };
        EXPECT_EQ(listed(*found), listed(*expected)) << what;
        // The entry counts of the unchanged, changed and renamed tallies must match as well.
        for (const auto& [tally, expectedTally] :
             {std::pair{&found->unchanged, &expected->unchanged}, std::pair{&found->changed, &expected->changed},
              std::pair{&found->renamed, &expected->renamed}})
            EXPECT_EQ(tally->entries, expectedTally->entries) << what;
    }
}

}  // namespace
}  // namespace morvek::testing
