// The entry list as an archive browser: filter, folders, descending order,
// column widths, row keys, context menu, drag-out and copy, menus, status.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "Person.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "browser/BrowserStatus.h"
#include "browser/FolderTreeModel.h"
#include "settings/IniFile.h"
#include "support/TreeSnapshot.h"

namespace morvek::testing {
namespace {

// Compares the whole caption, the "&" of a mnemonic included, so callers write "&Copy name" as the
// menu holds it; the first item in menu order with that caption is returned, and a caption
// matching no item records a non-fatal failure and yields null.
QAction* ActionNamed(QMenu* menu, const char* caption)
{
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String(caption))
            return action;
    ADD_FAILURE() << "no menu item " << caption;
    return nullptr;
}

// Takes what is dropped on it, as a file manager would.
class DropTarget final : public QWidget {
public:
    // Accepting drops is what lets the drag-enter and drop events sent by the drag test reach the
    // overrides below.
    DropTarget() { setAcceptDrops(true); }
    // URLs of the last drop, replaced rather than appended on each drop.
    QList<QUrl> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only a drag that offers URLs is accepted on entry, as a file manager takes files and
        // nothing else.
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        // Keeps the URLs exactly as the drag offers them, so the test reads back the local paths
        // the list wrote and the files behind them.
        dropped = event->mimeData()->urls();
        event->acceptProposedAction();
    }
};

// Each test starts with the window shown and the six-entry archive open in catalogue order, so a
// row number names the entry marked beside it in SetUp.
class BrowseTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Shown before the archive opens, so the checks of focus, visibility and scrolling in the
        // tests act on a window that is on screen.
        form->show();
        // The names mix "\\" and "/" separators, an upper-case extension and a name climbing out
        // with "..", and the sizes run from 4 to 2000 bytes, so the filter, folder, sort, safety
        // and extraction tests all draw on this one set.
        archive_ = WriteArchive({{"textures\\stone\\moss.tm", std::string(300, 'm')},  // 0
                                 {"textures\\stone\\rock.TM", std::string(100, 'r')},  // 1
                                 {"textures/wood.tm", std::string(2000, 'w')},         // 2
                                 {"readme.txt", "hello"},                              // 3
                                 {"sounds\\stone.wav", std::string(50, 's')},          // 4
                                 {"..\\evil.txt", "evil"}});                           // 5
        Open(archive_);
        // Drops the events raised by opening, so each test counts only the beeps and messages its
        // own steps cause.
        events.events.clear();
    }

    app::EntryBrowser& Browser() const { return Ui().Browser(); }
    // The browser's status segment as one string, which the tests compare whole.
    std::string Status() const { return Browser().Status().Segment()->text().toStdString(); }
    int Rows() const { return Ui().Model().rowCount(); }
    // Names of the rows now shown, top to bottom, after filter, folder and sort have been applied.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < Rows(); ++row)
            names.push_back(RowName(row));
        return names;
    }
    // Sets the text as typing would and settles, since the tests read the rows straight after.
    void Filter(const char* text)
    {
        Browser().FilterBox()->setText(QString::fromLatin1(text));
        Settle();
    }
    // Walks the folder model from the all-entries row one name at a time, matching column 0's
    // text: {"b", "c"} finds "b" under the root, then "c" under "b"; a name not found fails the
    // expectation and the walk goes on from an invalid index.
    QModelIndex FolderIndex(std::initializer_list<const char*> path) const
    {
        app::FolderTreeModel& folders = Browser().Folders();
        QModelIndex at = folders.RootIndex();
        for (const char* name : path) {
            QModelIndex found;
            // There is no break, so among children that share a name the last one is kept.
            for (int row = 0; row < folders.rowCount(at); ++row)
                if (folders.index(row, 0, at).data().toString() == QLatin1String(name))
                    found = folders.index(row, 0, at);
            EXPECT_TRUE(found.isValid()) << name;
            at = found;
        }
        return at;
    }
    // Makes the folder current in the pane, as a click would, then settles so the list has
    // followed it.
    void ChooseFolder(std::initializer_list<const char*> path)
    {
        Browser().FolderPane()->setCurrentIndex(FolderIndex(path));
        Settle();
    }
    // Key shortcuts such as Ctrl+F reach the form only while it is the active window, hence the
    // wait before any key is sent.
    void ActivateWindow()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Path of the archive written in SetUp, opened again by tests that build a new window or need
    // to come back to it.
    std::string archive_;
};

TEST_F(BrowseTest, TheFilterNarrowsTheListAndEscInTheBoxClearsIt)
{
    // Matching ignores letter case: "STONE" finds the two entries under "stone" and
    // "sounds\\stone.wav", and the status counts them against all six.
    Filter("STONE");
    EXPECT_EQ(RowNames(),
              (std::vector<std::string>{"textures\\stone\\moss.tm", "textures\\stone\\rock.TM", "sounds\\stone.wav"}));
    EXPECT_EQ(Status(), "3 of 6 entries");
    // "*" matches in either case too, taking "moss.tm", "rock.TM" and "wood.tm".
    Filter("*.tm");
    EXPECT_EQ(Rows(), 3);
    // "?" stands for exactly one character, so "*.t?t" takes both ".txt" names, in list order.
    Filter("*.t?t");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"readme.txt", "..\\evil.txt"}));
    Filter("nothing like it");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Status(), "0 of 6 entries");

    // Ctrl+F is sent to the form while the list has focus: the shortcut must work from the list
    // and move focus into the filter box.
    ActivateWindow();
    Ui().ListView1()->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Browser().FilterBox()->hasFocus());
    // Esc in the box empties the filter; with every row shown and nothing selected the status
    // segment is empty.
    QTest::keyClick(Browser().FilterBox(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Browser().FilterBox()->text().toStdString(), "");
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Status(), "");
}

TEST_F(BrowseTest, TheFilterKeepsTheSelectionOfRowsThatStayAndAppliesToTheNextArchive)
{
    // Rows 0 and 3 are selected; only "moss.tm" passes "moss", so it stays selected and, as the
    // sole row, is row 0 and the current row.
    SelectRows({0, 3});
    Filter("moss");
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Ui().CurrentRow(), 0);
    // The selection part (300 bytes, shown as 0.0 MiB) and the filter count are joined by a middle
    // dot.
    EXPECT_EQ(Status(), "1 selected, 0.0 MiB \u00B7 1 of 6 entries");
    // The filter text outlives the archive: of "moss.xmg" and "other" in the next archive, only
    // the first passes.
    Open(WriteArchive({{"moss.xmg", "1"}, {"other", "2"}}, "b.xarc"));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"moss.xmg"}));
}

// A large archive's list shows at once and its folder pane a moment later,
// its folders found on a worker: the filter typed before the pane fills
// narrows the list all the same, a folder chosen afterwards shows its
// entries, and another archive opened or the window closed while the
// folders are being found never shows the first archive's folders.
TEST_F(BrowseTest, ALargeArchiveShowsItsFoldersOnceFoundWithoutHoldingUpTheList)
{
    std::vector<XArcFixtureEntry> entries;
    // Indexes split by remainder of 3: 0 goes under "a", 1 under "b\\c", 2 at the top; remainder 1
    // covers 1, 4, ..., 69,997, so "b" holds 23,333 entries, every one of them inside "c".
    for (int entry = 0; entry < 70'000; ++entry)
        entries.push_back({(entry % 3 == 0 ? "a\\" : entry % 3 == 1 ? "b\\c\\" : "") + std::to_string(entry), "x"});
    const std::string large = WriteArchive(entries, "large.xarc");
    // Polls for up to about five seconds in 10 ms steps until the pane has rows, then settles; the
    // pane is filled when its top level holds the single all-entries row.
    const auto folderPaneFilled = [&] {
        for (int waited = 0; waited < 5000 && Browser().Folders().rowCount() == 0; waited += 10)
            QTest::qWait(10);
        Settle();
        return Browser().Folders().rowCount() == 1;
    };

    Open(large);
    // All 70,000 rows are there as soon as Open returns, before any folder is known.
    EXPECT_EQ(Rows(), 70'000);
    // The expected filter result is taken from the source list in its order, since the list shows
    // catalogue order while unsorted.
    std::vector<std::string> holding999;
    for (const XArcFixtureEntry& entry : entries)
        if (entry.name.find("999") != std::string::npos)
            holding999.push_back(entry.name);
    // Typed before the pane fills, so narrowing cannot wait for the folders.
    Filter("999");
    EXPECT_EQ(RowNames(), holding999);
    Filter("");
    ASSERT_TRUE(folderPaneFilled());
    // The all-entries row stays current once the pane fills, so the arrival of the folders does
    // not narrow the list.
    EXPECT_EQ(Browser().FolderPane()->currentIndex(), Browser().Folders().RootIndex());
    EXPECT_EQ(FolderIndex({"b", "c"}).siblingAtColumn(app::FolderTreeModel::Entries).data().toString().toStdString(),
              "23333");
    ChooseFolder({"b"});
    EXPECT_EQ(Rows(), 23'333);
    // Index 1 is the first with remainder 1, so "b\\c\\1" leads the list in catalogue order.
    EXPECT_EQ(RowName(0), "b\\c\\1");

    // Another archive while the large one's folders are being found.
    form->OpenArchive(large);
    form->OpenArchive(archive_);
    Settle();
    ASSERT_TRUE(folderPaneFilled());
    QTest::qWait(50);
    Settle();
    EXPECT_EQ(Rows(), 6);
    EXPECT_TRUE(FolderIndex({"textures", "stone"}).isValid());
    EXPECT_EQ(Browser().Folders().index(0, app::FolderTreeModel::Entries).data().toString().toStdString(), "6");

    // The window closed while they are being found.
    form->OpenArchive(large);
    // Destroying the window while the folders are still being found ends the test; it passes when
    // this and the teardown complete.
    form.reset();
}

TEST_F(BrowseTest, TheFolderPaneCountsEntriesAndChoosingAFolderShowsWhatIsBelowIt)
{
    app::FolderTreeModel& folders = Browser().Folders();
    const QModelIndex root = folders.RootIndex();
    // The root row is captioned "All entries" and counts all six entries, the ".." one included.
    EXPECT_EQ(root.data().toString().toStdString(), "All entries");
    EXPECT_EQ(folders.index(0, app::FolderTreeModel::Entries).data().toString().toStdString(), "6");
    const QModelIndex textures = FolderIndex({"textures"});
    // "textures" holds moss, rock and wood, the "/" name counted with the "\\" ones: 300 + 100 +
    // 2000 = 2400 bytes, and 2400 / 1024 = 2.34, shown as 2.3 KiB.
    EXPECT_EQ(textures.siblingAtColumn(app::FolderTreeModel::Entries).data().toString().toStdString(), "3");
    EXPECT_EQ(textures.siblingAtColumn(app::FolderTreeModel::Bytes).data().toString().toStdString(), "2.3 KiB");
    // A folder that would lead outside the destination shows, with another icon.
    const QModelIndex outside = FolderIndex({".."});
    EXPECT_NE(outside.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              textures.data(Qt::DecorationRole).value<QIcon>().cacheKey());

    // Choosing a folder shows entries below it at any depth, the "stone" ones included.
    ChooseFolder({"textures"});
    EXPECT_EQ(RowNames(),
              (std::vector<std::string>{"textures\\stone\\moss.tm", "textures\\stone\\rock.TM", "textures/wood.tm"}));
    EXPECT_EQ(Status(), "3 of 6 entries in textures");
    // Direct entries only keeps what lies in "textures" itself: "wood.tm"; the "stone" entries are
    // one level deeper.
    Browser().DirectEntriesOnly()->click();
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"textures/wood.tm"}));
    // With direct entries still on, "stone" matches nothing directly in "textures"; the second
    // click turns it off and the two entries under "stone" show.
    Filter("stone");
    EXPECT_EQ(Rows(), 0);
    Browser().DirectEntriesOnly()->click();
    Settle();
    EXPECT_EQ(Rows(), 2);
    // The filter searches the chosen folder only; the status says so, and a
    // button offers every folder.
    EXPECT_EQ(Status(), "2 of 6 entries in textures");
    ASSERT_TRUE(Browser().SearchAllFolders()->isVisibleTo(form.get()));
    // The button moves the pane back to the root, where "stone" also finds "sounds\\stone.wav",
    // and hides itself again.
    QTest::mouseClick(Browser().SearchAllFolders(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Browser().FolderPane()->currentIndex(), Browser().Folders().RootIndex());
    EXPECT_FALSE(Browser().SearchAllFolders()->isVisibleTo(form.get()));
    Filter("");
    EXPECT_EQ(Rows(), 6);
}

TEST_F(BrowseTest, UnsafeNamesShowMarkedWithTheReason)
{
    // Row 5 is "..\\evil.txt" and row 3 "readme.txt", in the catalogue order SetUp opened.
    const QModelIndex evil = Ui().Model().index(5, 0);
    const QModelIndex fine = Ui().Model().index(3, 0);
    EXPECT_FALSE(evil.data(Qt::DecorationRole).isNull());
    // The tooltip gives the reason; only the word "outside" in it is checked.
    EXPECT_NE(evil.data(Qt::ToolTipRole).toString().indexOf(QStringLiteral("outside")), -1);
    EXPECT_TRUE(fine.data(Qt::DecorationRole).isNull());
}

TEST_F(BrowseTest, HeaderClicksSortAscendingAndTheDescendingToggleTurnsEverySortRound)
{
    // Column 2 is Size; a second click on the same header keeps ascending order rather than
    // turning it round, and the header shows no sort indicator.
    form->ListView1ColumnClick(2);
    form->ListView1ColumnClick(2);  // a second click sorts the same way
    // Sizes 4, 5, 50, 100, 300 and 2000 bytes put "..\\evil.txt" first and "textures/wood.tm"
    // last.
    EXPECT_EQ(RowName(0), "..\\evil.txt");
    EXPECT_EQ(RowName(5), "textures/wood.tm");
    // The status segment is read after settling, as it catches up with the sort.
    Settle();
    EXPECT_EQ(Status(), "sorted by Size, ascending");
    EXPECT_FALSE(Ui().ListView1()->horizontalHeader()->isSortIndicatorShown());

    SelectRows({0});
    // Selected at row 0, the smallest entry moves to row 5 when the toggle turns the order round,
    // and the selection goes with it.
    Browser().SortDescending()->trigger();  // sorts the list again at once
    Settle();
    EXPECT_EQ(RowName(0), "textures/wood.tm");
    EXPECT_EQ(RowName(5), "..\\evil.txt");
    EXPECT_EQ(Ui().CurrentRow(), 5);  // the selection follows its entry
    EXPECT_EQ(Status(), "1 selected, 0.0 MiB \u00B7 sorted by Size, descending");
    // Once descending is on, a header click sorts that column descending; the toggle has already
    // been written to the settings file as "1".
    form->ListView1ColumnClick(0);
    EXPECT_EQ(RowName(0), "textures\\stone\\rock.TM");
    EXPECT_EQ(Ui().SortColumn(), 0);
    EXPECT_EQ(IniFile::Load(SettingsPath()).Value("Browse", "SortDescending").value_or(""), "1");

    // The choice comes back in a new window; the header menu holds it too.
    form.reset();
    // A new window built on the same dialogs reads the stored toggle and offers it from both the
    // header menu and the View menu.
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    EXPECT_TRUE(Browser().SortDescending()->isChecked());
    EXPECT_TRUE(Browser().HeaderMenu()->actions().contains(Browser().SortDescending()));
    EXPECT_TRUE(Ui().View1()->actions().contains(Browser().SortDescending()));
    // Opening shows catalogue order; the next Size click sorts descending with 2000-byte "wood.tm"
    // first, and turning the toggle off puts 4-byte "evil.txt" first.
    Open(archive_);
    EXPECT_EQ(RowName(0), "textures\\stone\\moss.tm");  // opening shows catalogue order
    form->ListView1ColumnClick(2);
    EXPECT_EQ(RowName(0), "textures/wood.tm");
    Browser().SortDescending()->trigger();
    EXPECT_EQ(RowName(0), "..\\evil.txt");
}

TEST_F(BrowseTest, TheViewMenuSortsByAColumnAsAHeaderClickDoes)
{
    // The submenu is found by its caption, mnemonic included.
    QMenu* sortBy = nullptr;
    for (QAction* item : Ui().View1()->actions())
        if (item->menu() && item->text() == QLatin1String("Sort &by"))
            sortBy = item->menu();
    ASSERT_NE(sortBy, nullptr);
    // Size ascending puts the 4-byte entry first; by File name ascending it is first as well, its
    // name starting with ".".
    ActionNamed(sortBy, "Size")->trigger();
    EXPECT_EQ(RowName(0), "..\\evil.txt");
    EXPECT_EQ(Ui().SortColumn(), 2);
    ActionNamed(sortBy, "File name")->trigger();
    EXPECT_EQ(RowName(0), "..\\evil.txt");
    EXPECT_EQ(Ui().SortColumn(), 0);
}

TEST_F(BrowseTest, ColumnWidthsStartAsWrittenFitOnDoubleClickAndPersist)
{
    QHeaderView* header = Ui().ListView1()->horizontalHeader();
    // Starting widths of the four columns, read from the header; Size's header text is
    // right-aligned.
    const int written[] = {300, 50, 70, 70};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(header->sectionSize(column), written[column]);
    EXPECT_EQ(Ui().Model().headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // The signal is emitted as a double-click on the divider would emit it; column 0 then fits its
    // content, narrower than 300 for these short names.
    Q_EMIT header->sectionHandleDoubleClicked(0);
    EXPECT_LT(header->sectionSize(0), 300);  // fitted to the short names
    // Widths are stored at close, comma-separated in column order; column 0 holds whatever width
    // fitting gave it.
    header->resizeSection(2, 123);
    form->close();
    EXPECT_EQ(IniFile::Load(SettingsPath()).Value("Browse", "ColumnWidths").value_or(""),
              std::to_string(header->sectionSize(0)) + ",50,123,70");
    // Read after close and before the next window exists, so this is the written value, and the
    // new window restores 123 for Size from it.
    const std::string before = IniFile::Load(SettingsPath()).Value("Browse", "ColumnWidths").value_or("");
    form = std::make_unique<app::TForm1>(dialogs);
    EXPECT_EQ(Ui().ListView1()->horizontalHeader()->sectionSize(2), 123);
    EXPECT_FALSE(before.empty());
}

TEST_F(BrowseTest, RowKeysMoveAndSelectWholeRowsAndThePreviewFollows)
{
    SelectRows({2});
    Ui().ListView1()->setFocus();
    // End goes to the last row; panel 0 counts from 1, so row 5 reads "Line:6".
    QTest::keyClick(Ui().ListView1(), Qt::Key_End);
    Settle();
    EXPECT_EQ(Ui().CurrentRow(), 5);
    EXPECT_EQ(Panel(0), "Line:6");
    QTest::keyClick(Ui().ListView1(), Qt::Key_Home);
    Settle();
    EXPECT_EQ(Panel(0), "Line:1");
    QTest::keyClick(Ui().ListView1(), Qt::Key_End, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Panel(0), "Line:6");
    // Ctrl+Home returns to the top before PageDown; with six rows only a move away from row 0 is
    // checked.
    QTest::keyClick(Ui().ListView1(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(Ui().ListView1(), Qt::Key_PageDown);
    Settle();
    EXPECT_GT(Ui().CurrentRow(), 0);
    QTest::keyClick(Ui().ListView1(), Qt::Key_PageUp);
    Settle();
    EXPECT_EQ(Panel(0), "Line:1");
    // Shift+End extends from row 1 to the end, selecting all six rows: 2459 bytes in all, shown as
    // 0.0 MiB.
    QTest::keyClick(Ui().ListView1(), Qt::Key_End, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Ui().ListView1()->selectionModel()->selectedRows().size(), 6);
    EXPECT_EQ(Status(), "6 selected, 0.0 MiB");
    EXPECT_EQ(Ui().ListView1()->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(BrowseTest, EnterAndDoubleClickBringTheRowsPreviewToTheFrontAndTextTakesTheKeys)
{
    ActivateWindow();
    // Tab 1 is made current first, so Return has to bring the preview tab back.
    SelectRows({3});  // readme.txt: shown as text
    Ui().PreviewTabs()->setCurrentIndex(1);
    Ui().ListView1()->setFocus();
    QTest::keyClick(Ui().ListView1(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Ui().PreviewTabs()->currentIndex(), 0);
    EXPECT_TRUE(Ui().BytesView()->isVisible());
    // Focus goes into the bytes view, so the keys that follow reach the text and not the list.
    EXPECT_TRUE(Ui().BytesView()->isAncestorOf(QApplication::focusWidget()));

    // A double-click on another row: its first click selected the row.
    Ui().PreviewTabs()->setCurrentIndex(1);
    Ui().ListView1()->setFocus();
    // SelectRows plays the double-click's first click; the doubleClicked signal is then emitted
    // directly for row 4, shown as "Line:5".
    SelectRows({4});
    Q_EMIT Ui().ListView1()->doubleClicked(Ui().Model().index(4, 0));
    Settle();
    EXPECT_EQ(Panel(0), "Line:5");
    EXPECT_EQ(Ui().PreviewTabs()->currentIndex(), 0);
    EXPECT_TRUE(Ui().BytesView()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(BrowseTest, AfterASortTheSelectedRowStaysInView)
{
    std::vector<XArcFixtureEntry> many;
    // Names entry1000 to entry1399 with sizes 0 to 399, so name order and size order agree: row 10
    // stays row 10 by size, and descending puts it at row 399 - 10 = 389.
    for (int i = 0; i < 400; ++i)
        many.push_back({"entry" + std::to_string(1000 + i) + ".bin", std::string(static_cast<std::size_t>(i), 'x')});
    Open(WriteArchive(many, "many.xarc"));
    form->resize(640, 480);
    Settle();
    SelectRows({10});
    QTableView* list = Ui().ListView1();
    list->scrollTo(Ui().Model().index(10, 0));
    form->ListView1ColumnClick(2);          // by size: the row keeps its place
    Browser().SortDescending()->trigger();  // now it is near the end
    Settle();
    const int row = Ui().CurrentRow();
    EXPECT_EQ(RowName(row), "entry1010.bin");
    EXPECT_GT(row, 300);
    // The chosen row's rectangle must meet the viewport, so the list scrolled to follow it after
    // the sort.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(Ui().Model().index(row, 0))));
}

TEST_F(BrowseTest, OpenContainingFolderShowsTheArchivesFolder)
{
    // The catcher takes file URLs handed to QDesktopServices, so no real folder window opens; the
    // handler is removed before the assertions so it never outlasts the test.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    SelectRows({0});
    ActionNamed(Browser().RowMenu(), "&Open containing folder")->trigger();
    // Without a file manager on the session bus the folder opens; with a
    // session bus that takes an answer from the bus first.
    for (int waited = 0; catcher.opened.empty() && waited < 5000; waited += 50)
        QTest::qWait(50);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 1);
    // Compared as paths against the archive's absolute parent folder.
    EXPECT_EQ(std::filesystem::path(catcher.opened.front().toLocalFile().toStdString()),
              std::filesystem::absolute(archive_).parent_path());
}

TEST_F(BrowseTest, TheRowMenuExtractsIntoAChosenFolderAndNextToTheArchive)
{
    const std::filesystem::path root = dir_.Path();
    // Snapshot of the test folder before extracting, to show later that "Extract here" wrote only
    // under "textures".
    const TreeSnapshot before = SnapshotTree(root);
    TempDir out;
    SelectRows({3});
    // Queued answer for the folder dialog the item opens; its instruction text is checked after.
    dialogs.folderAnswers.push_back(out.Path().string());
    ActionNamed(Browser().RowMenu(), "Extract selected ...")->trigger();
    EXPECT_EQ(ReadFile(out.Path() / "readme.txt"), "hello");
    EXPECT_EQ(Panel(2), "Done");
    EXPECT_EQ(dialogs.folderInstructions.back(), "Choose destination folder");

    SelectRows({0, 4});
    dialogs.folderAnswers.push_back(out.Path().string());
    // With folders, the "\\" paths of rows 0 and 4 become nested folders under the chosen one.
    ActionNamed(Browser().RowMenu(), "Extract with folders ...")->trigger();
    EXPECT_EQ(ReadFile(out.Path() / "textures" / "stone" / "moss.tm"), std::string(300, 'm'));
    EXPECT_EQ(ReadFile(out.Path() / "sounds" / "stone.wav"), std::string(50, 's'));

    SelectRows({0, 2, 5});
    // Cleared so that only the events of "Extract here" are counted.
    events.events.clear();  // of the preview
    ActionNamed(Browser().RowMenu(), "Extract &here")->trigger();
    EXPECT_EQ(ReadFile(root / "textures" / "stone" / "moss.tm"), std::string(300, 'm'));
    EXPECT_EQ(ReadFile(root / "textures" / "wood.tm"), std::string(2000, 'w'));
    // "..\evil.txt" is refused with a message; nothing outside the folder changes.
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0], "beep");
    // With the new "textures" folder taken out, the tree must equal the snapshot, and no
    // "evil.txt" may appear beside the test folder.
    TreeSnapshot after = WithoutFolder(SnapshotTree(root), root / "textures");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "evil.txt"));

    SelectRows({1, 3});
    ActionNamed(Browser().RowMenu(), "Copy &names")->trigger();
    // "Copy names" joins the selected names in row order with newlines; "Copy name" puts one name,
    // "rock.TM", for the same selection.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "textures\\stone\\rock.TM\nreadme.txt");
    ActionNamed(Browser().RowMenu(), "&Copy name")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "textures\\stone\\rock.TM");
}

TEST_F(BrowseTest, TheRowMenuHoldsTheFileMenusOwnActionsAndFollowsTheSelection)
{
    // Compared as pointers: the row menu holds the very actions of the File menu, so their state
    // and shortcuts are shared.
    EXPECT_EQ(ActionNamed(Browser().RowMenu(), "Extract selected ..."), Ui().Extract1());
    EXPECT_EQ(ActionNamed(Browser().RowMenu(), "Extract with folders ..."), Ui().ExtractWithFolders1());
    EXPECT_EQ(ActionNamed(Browser().RowMenu(), "Save picture ..."), Ui().Savepicture1());

    QAction* here = ActionNamed(Browser().RowMenu(), "Extract &here");
    SelectRows({3});
    EXPECT_TRUE(here->isEnabled());
    // Deselected as a screen reader does it, through the selection model.
    Ui().ListView1()->selectionModel()->clearSelection();
    Settle();
    EXPECT_FALSE(here->isEnabled());
    EXPECT_FALSE(ActionNamed(Browser().RowMenu(), "&Copy name")->isEnabled());
    EXPECT_TRUE(Ui().Extract1()->isEnabled()) << "the list still has rows to choose from";
}

TEST_F(BrowseTest, DraggedRowsArriveAsFilesWithTheirBytesAndTheFolderGoesAtClose)
{
    SelectRows({0, 3, 5});
    events.events.clear();  // of the preview
    // What the list's drag carries, dropped on a file manager's window.
    QModelIndexList indexes = Ui().ListView1()->selectionModel()->selectedIndexes();
    std::unique_ptr<QMimeData> data(Ui().Model().mimeData(indexes));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/uri-list")});
    // Nothing is written while the drag data is built; files appear only when a drop asks for the
    // URLs.
    EXPECT_TRUE(Browser().DragOut().FolderPath().empty());  // nothing written before the drop

    DropTarget target;
    // The events are built and sent straight to the target, as a file manager's window would
    // receive the drag.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    // Three rows were dragged but two URLs arrive: the ".." name is refused with a beep.
    ASSERT_EQ(target.dropped.size(), 2);  // the unsafe name is refused
    EXPECT_EQ(events.events.front(), "beep");
    const std::filesystem::path folder = Browser().DragOut().FolderPath();
    // Each dropped file keeps its archive path as folders under the drag folder.
    EXPECT_EQ(target.dropped[0].toLocalFile().toStdString(), (folder / "textures" / "stone" / "moss.tm").string());
    EXPECT_EQ(ReadFile(target.dropped[0].toLocalFile().toStdString()), std::string(300, 'm'));
    EXPECT_EQ(ReadFile(target.dropped[1].toLocalFile().toStdString()), "hello");
    // Nothing is written one level above the drag folder by the ".." name.
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "evil.txt"));

    // Ctrl+C puts the same on the clipboard; a paste reads the files.
    SelectRows({2});
    Ui().ListView1()->setFocus();
    // Ctrl+C on the focused list puts the same kind of URLs on the clipboard; reading them writes
    // the 2000-byte entry.
    QTest::keyClick(Ui().ListView1(), Qt::Key_C, Qt::ControlModifier);
    const QList<QUrl> pasted = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(ReadFile(pasted[0].toLocalFile().toStdString()), std::string(2000, 'w'));

    // Closing the window removes the drag folder.
    form->close();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// With TMPDIR leading to no folder the copy says so, and no folder is made
// anywhere else (Qt then names the root as the folder for temporary files).
TEST_F(BrowseTest, WithoutAFolderForTemporaryFilesACopySaysSoAndMakesNoFolder)
{
    // TMPDIR points at a path that does not exist; its former value, or its absence, is kept and
    // restored before any assertion, so a failure leaves the environment as it was.
    const std::string notAFolder = dir_.Path() / "no-such-folder";
    const std::optional<std::string> before =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    setenv("TMPDIR", notAFolder.c_str(), 1);
    // Entries directly under "/" whose names begin with the prefix tested, compared before and
    // after to show no folder was made there.
    const auto atRoot = [] {
        std::vector<std::string> ours;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/"))
            if (entry.path().filename().string().rfind("morvek-", 0) == 0)
                ours.push_back(entry.path().string());
        return ours;
    };
    const std::vector<std::string> rootBefore = atRoot();
    const TreeSnapshot treeBefore = SnapshotTree(dir_.Path());

    SelectRows({2});
    events.events.clear();
    Ui().ListView1()->setFocus();
    QTest::keyClick(Ui().ListView1(), Qt::Key_C, Qt::ControlModifier);
    Settle();
    // Reading the URLs is what asks for the files, so the error comes only at this point.
    QGuiApplication::clipboard()->mimeData()->urls();  // a paste asks for the files
    Settle();
    if (before)
        setenv("TMPDIR", before->c_str(), 1);
    else
        unsetenv("TMPDIR");

    ASSERT_FALSE(events.events.empty());
    // The last event is the error message; the drag folder stays unset and neither "/" nor the
    // test folder changes.
    EXPECT_EQ(events.events.back(), "message: Error. No temporary folder for the dragged entries: there is no folder "
                                    "for temporary files (see TMPDIR)");
    EXPECT_TRUE(Browser().DragOut().FolderPath().empty());
    EXPECT_EQ(atRoot(), rootBefore);
    EXPECT_EQ(SnapshotTree(dir_.Path()), treeBefore);
}

TEST_F(BrowseTest, AnotherFolderStartsAtItsTopAndShiftF10OpensTheRowMenu)
{
    std::vector<XArcFixtureEntry> entries;
    // 200 entries in each of "a" and "b", enough rows for the list to scroll.
    for (const char* folder : {"a", "b"})
        for (int i = 0; i < 200; ++i)
            entries.push_back({std::string(folder) + "\\e" + std::to_string(i), "x"});
    Open(WriteArchive(entries, "many.xarc"));
    Ui().ListView1()->scrollToBottom();
    Settle();
    ASSERT_GT(Ui().ListView1()->verticalScrollBar()->value(), 0);
    // Scrolled to the bottom first, so a reset to 0 shows that choosing "b" starts at its top.
    ChooseFolder({"b"});
    EXPECT_EQ(Ui().ListView1()->verticalScrollBar()->value(), 0);

    SelectRows({3});
    Ui().ListView1()->setFocus();
    // Shift+F10 on the list opens the row menu; it is hidden again so the popup does not outlast
    // the test.
    QTest::keyClick(Ui().ListView1(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(Browser().RowMenu()->isVisible());
    Browser().RowMenu()->hide();
}

TEST_F(BrowseTest, MenusHaveMnemonicsAndTheHelpItemsExplain)
{
    EXPECT_EQ(Ui().View1()->title().toStdString(), "&View");
    EXPECT_EQ(Ui().Help1()->title().toStdString(), "&Help");
    // Shortcuts are compared in the text form QKeySequence::toString gives, such as "Ctrl+F".
    EXPECT_EQ(Browser().FilterAction()->shortcut().toString().toStdString(), "Ctrl+F");
    EXPECT_EQ(ActionNamed(Browser().RowMenu(), "Extract with folders ...")->shortcut().toString().toStdString(),
              "Ctrl+E");
    // The About item's text arrives as the single event; three phrases in it are checked.
    ActionNamed(Ui().Help1(), "&About Morvek extractor")->trigger();
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_NE(events.events[0].find("MIT"), std::string::npos);
    EXPECT_NE(events.events[0].find("GNU GPL, version 3 or later"), std::string::npos);
    EXPECT_NE(events.events[0].find("man morvek-extractor"), std::string::npos);
    // The shortcuts list every key of the menus in aligned columns.
    std::map<std::string, std::string> listed;
    // The Person acts when a window titled "Keyboard shortcuts" appears: it reads the two-column
    // table into a key-to-action map and presses Close; WaitUntilDone reports whether it did.
    Person person;
    person.Then("Keyboard shortcuts", [&](QWidget* dialog) {
        const auto* table = dialog->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->columnCount(), 2);
        for (int row = 0; row < table->rowCount(); ++row)
            listed[table->item(row, 0)->text().toStdString()] = table->item(row, 1)->text().toStdString();
        Click(dialog, "Close");
    });
    ActionNamed(Ui().Help1(), "&Keyboard shortcuts")->trigger();
    EXPECT_TRUE(person.WaitUntilDone());
    // Each key text must be a first-column cell as written; keys of one action share a cell,
    // joined by ", ".
    for (const char* keys : {"Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+E", "Ctrl+F", "Ctrl+H", "Ctrl+G", "Ctrl+0",
                             "Ctrl++, Ctrl+=", "Ctrl+-", "F2", "Del", "Shift+F10, Menu", "Esc"})
        EXPECT_TRUE(listed.count(keys)) << keys;
    EXPECT_EQ(listed["Ctrl+H"], "Hex view");
    EXPECT_EQ(listed["Ctrl+E"], "Extract with folders");
    // The File menu keeps its captions and short cuts.
    EXPECT_EQ(Ui().Extract1()->text().toStdString(), "Extract selected ...");
    EXPECT_TRUE(Ui().Extract1()->shortcut().isEmpty());
}

TEST_F(BrowseTest, StatusSegmentTexts)
{
    app::BrowserFacts facts;
    // Facts left at their defaults give an empty segment.
    EXPECT_EQ(app::BrowserStatus::Text(facts).toStdString(), "");
    // 3 * 1048576 / 2 = 1,572,864 bytes, shown as 1.5 MiB; the parts run selection, count, sort,
    // joined by middle dots.
    facts = {.selected = 3,
             .selectedBytes = 3 * 1048576 / 2,
             .shown = 40,
             .total = 1000,
             .filtering = true,
             .sortedColumn = 2,
             .descending = true};
    EXPECT_EQ(app::BrowserStatus::Text(facts).toStdString(),
              "3 selected, 1.5 MiB \u00B7 40 of 1000 entries \u00B7 sorted by Size, descending");
    // A filter in a chosen folder says that it searched that folder only.
    facts = {.shown = 0, .total = 100012, .filtering = true, .folder = QStringLiteral("sounds")};
    EXPECT_EQ(app::BrowserStatus::Text(facts).toStdString(), "0 of 100012 entries in sounds");
}

}  // namespace
}  // namespace morvek::testing
