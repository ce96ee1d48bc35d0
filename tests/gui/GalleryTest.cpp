// View -> "Gallery": the pictures the list shows as thumbnails, drawn off
// the window's thread and kept on disk; the list's selection and the
// gallery's are one, whichever way it is changed.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

#include "WindowFixture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "gallery/EntryGallery.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryThumbnails.h"
#include "imaging/PictureWriters.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

using app::EntryGallery;
using app::GalleryModel;
using app::GalleryThumbnail;

// One fill colour for every test picture, passed both to TestCard and to EncodeXmg so each encoder
// gets the same colour the card is drawn with.
constexpr std::uint8_t kFill[3] = {10, 200, 30};

// XMG bytes of a test card of the given size; the thumbnail checks compare against these sizes, so
// Xmg(64, 32) is expected back as a 64x32 thumbnail.
std::string Xmg(int width, int height)
{
    return EncodeXmg(TestCard(width, height, kFill), kFill);
}

// A TM file with a palette chunk and one image chunk named "bark"; previewing this entry is later
// recognised by TMImageName returning "bark".
std::string Texture(int width, int height)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(width, height, kFill))};
    return BuildTm(tm);
}

// Every file below `root`, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& root)
{
    // A root that does not exist yet gives an empty list instead of an iterator error, so the
    // cache waits can poll before the cache folder is made.
    std::vector<std::string> files;
    if (fs::exists(root))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), root).string());
    // Sorted so the result does not depend on the order the directory iterator walks the tree.
    std::sort(files.begin(), files.end());
    return files;
}

// Each test gets its own empty cache folder and a shown window of fixed size, then opens archives
// through the WindowTest helpers.
class GalleryTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Set before WindowTest::SetUp so it is already in place when the window is made;
        // thumbnails kept on disk then land under cache_, which is where the cache tests look for
        // them under morvek/gallery.
        setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
        WindowTest::SetUp();
        // A fixed size keeps the gallery's layout, and with it ItemPlace and the scroll range, the
        // same in every run.
        form->resize(900, 700);
        form->show();
    }

    EntryGallery& Gallery() const { return Ui().Gallery(); }
    QListView* View() const { return Gallery().View(); }
    GalleryModel& Items() const { return Gallery().Items(); }

    // List rows 0 to 5 are a.xmg, notes.txt, pics\b.tm, mesh.cir, pics\c.xmg, broken.xmg; the
    // gallery keeps the four pictures, so items 0, 1, 2, 3 stand for list rows 0, 2, 4, 5, which
    // every selection check below relies on.
    std::string OpenPictures()
    {
        const std::string path = WriteArchive({{"a.xmg", Xmg(64, 32)},
                                               {"notes.txt", "text"},
                                               {"pics\\b.tm", Texture(16, 16)},
                                               {"mesh.cir", "not drawn"},
                                               {"pics\\c.xmg", Xmg(20, 40)},
                                               {"broken.xmg", "XMG but not really"}});
        Open(path);
        return path;
    }

    void ShowGallery()
    {
        // Only called while the gallery is hidden, since the action toggles; Settle lets the view
        // lay out before ItemPlace is used.
        Gallery().Toggle()->trigger();
        Settle();
    }

    std::vector<std::string> ItemNames() const
    {
        // AccessibleTextRole holds the whole entry path with its folders, while the display text
        // holds only the file name.
        std::vector<std::string> names;
        for (int item = 0; item < Items().rowCount(); ++item)
            names.push_back(Items().index(item).data(Qt::AccessibleTextRole).toString().toStdString());
        return names;
    }

    // Waits until every thumbnail painted so far is drawn.
    void WaitForThumbnails()
    {
        // Painting first makes the view ask for the thumbnails of the items in sight, so Busy
        // covers them; without it the wait could end before any drawing began. A failed ASSERT
        // here only returns from this helper, and the calling test goes on.
        View()->viewport()->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Gallery().Thumbnails().Busy(); }, 10000));
        Settle();
    }

    const GalleryThumbnail* ThumbnailOf(const std::string& name)
    {
        // The item is found by its full entry name, turned into its entry with EntryOf, and looked
        // up in the thumbnail store; nullptr when no item has the name or nothing is stored for
        // it.
        for (int item = 0; item < Items().rowCount(); ++item)
            if (Items().index(item).data(Qt::AccessibleTextRole).toString().toStdString() == name)
                return Gallery().Thumbnails().Find(Items().EntryOf(item));
        return nullptr;
    }

    // In viewport coordinates, which is what the mouse clicks sent to View()->viewport() need.
    QRect ItemPlace(int item) const { return View()->visualRect(Items().index(item)); }

    std::vector<int> SelectedListRows() const
    {
        std::vector<int> rows;
        // selectedRows gives one index per fully selected row, so a row is counted once however
        // many columns the list has.
        for (const QModelIndex& index : Ui().ListView1()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // Sorted so the comparisons with vector literals hold whatever order the rows were
        // selected in.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::vector<int> SelectedItems() const
    {
        std::vector<int> items;
        for (const QModelIndex& index : View()->selectionModel()->selectedIndexes())
            items.push_back(index.row());
        std::sort(items.begin(), items.end());
        return items;
    }

    // Its path is exported as XDG_CACHE_HOME in SetUp.
    TempDir cache_;
};

TEST_F(GalleryTest, TheListStaysTheDefaultAndTheGalleryTakesItsPlace)
{
    OpenPictures();
    EXPECT_FALSE(Gallery().Toggle()->isChecked());
    EXPECT_TRUE(Ui().ListView1()->isVisible());
    EXPECT_FALSE(View()->isVisible());
    EXPECT_EQ(Gallery().Toggle()->text().toStdString(), "Gallery");
    // The toggle belongs to the View menu, not only to its shortcut.
    EXPECT_TRUE(Ui().View1()->actions().contains(Gallery().Toggle()));

    Ui().ListView1()->setFocus();
    // Ctrl+Shift+G is sent to the window while the list has focus, so the check below shows focus
    // moving to the gallery.
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(Gallery().Toggle()->isChecked());
    EXPECT_TRUE(View()->isVisible());
    EXPECT_FALSE(Ui().ListView1()->isVisible());
    EXPECT_TRUE(View()->hasFocus()) << "the keyboard goes where the list was";
    EXPECT_TRUE(Ui().Browser().FilterBox()->isVisible()) << "the filter stays above";

    Gallery().Toggle()->trigger();
    Settle();
    EXPECT_TRUE(Ui().ListView1()->isVisible());
    EXPECT_FALSE(View()->isVisible());
    SelectRows({0});
    // Rename works again once the list is back, unlike in the gallery's context menu.
    EXPECT_TRUE(Ui().Edit().Rename1->isEnabled()) << "in the list again";
}

TEST_F(GalleryTest, ItemsAreThePicturesTheListShowsInItsOrderNamedByTheEntries)
{
    OpenPictures();
    Gallery().Toggle()->trigger();
    Settle();
    // The list's order with notes.txt and mesh.cir left out; broken.xmg stays an item although it
    // cannot be drawn.
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"a.xmg", "pics\\b.tm", "pics\\c.xmg", "broken.xmg"}));
    EXPECT_EQ(Items().index(1).data().toString().toStdString(), "b.tm") << "the name below leaves out the folders";
    // A screen reader hears a list whose items are the entries' names.
    QAccessibleInterface* gallery = QAccessible::queryAccessibleInterface(View());
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->role(), QAccessible::List);
    EXPECT_EQ(gallery->text(QAccessible::Name).toStdString(), "Gallery");
    ASSERT_EQ(gallery->childCount(), 4);
    EXPECT_EQ(gallery->child(1)->text(QAccessible::Name).toStdString(), "pics\\b.tm");

    form->ListView1ColumnClick(app::CatalogueModel::FileName);
    Settle();
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"a.xmg", "broken.xmg", "pics\\b.tm", "pics\\c.xmg"}))
        << "sorted by name, as the list";

    QTest::keyClicks(Ui().Browser().FilterBox(), "c.x");
    // Filtering does not show in the model at once, so the count is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Items().rowCount() != 4; }, 5000));
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"pics\\c.xmg"}));
    Ui().Browser().FilterBox()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Items().rowCount() == 4; }, 5000));

    // A second archive with no pictures at all must empty the gallery.
    Open(WriteArchive({{"only.txt", "no pictures"}}, "other.xarc"));
    EXPECT_EQ(Items().rowCount(), 0) << "another archive, no stale items";
}

TEST_F(GalleryTest, OtherPicturesAreShownFromTheTopUnlessTheChosenOneIsAmongThem)
{
    std::vector<XArcFixtureEntry> entries;
    const std::string picture = Xmg(8, 8);
    // Names p100 to p299, so list row 150 is p250.
    for (int i = 0; i < 200; ++i)
        entries.push_back({"p" + std::to_string(100 + i) + ".xmg", picture});
    Open(WriteArchive(entries));
    SelectRows({150});
    ShowGallery();
    EXPECT_TRUE(View()->viewport()->rect().intersects(View()->visualRect(Items().index(150))))
        << "the picture chosen in the list is in sight when the gallery shows";
    QScrollBar* bar = View()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled to the bottom so the jump back to the top after filtering can be seen.
    bar->setValue(bar->maximum());
    // "p1" keeps p100 to p199, 100 items, and hides the chosen p250, so nothing keeps the view
    // away from the top.
    QTest::keyClicks(Ui().Browser().FilterBox(), "p1");  // hides the chosen p250
    ASSERT_TRUE(QTest::qWaitFor([&] { return Items().rowCount() == 100; }, 5000));
    EXPECT_EQ(bar->value(), 0);

    // Row 90 of the filtered list is p190.
    SelectRows({90});  // no current row: what is selected is scrolled to
    EXPECT_GT(bar->value(), 0);
    const QString chosen = View()->selectionModel()->selectedIndexes().value(0).data().toString();
    EXPECT_EQ(chosen.toStdString(), "p190.xmg");
    Ui().Browser().FilterBox()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Items().rowCount() == 200; }, 5000));
    // With the filter cleared p190 is item 90 of 200 again; it stays selected and the view keeps
    // it in sight.
    const QModelIndex chosenNow = View()->selectionModel()->selectedIndexes().value(0);
    EXPECT_EQ(chosenNow.data().toString(), chosen);
    EXPECT_TRUE(View()->viewport()->rect().intersects(View()->visualRect(chosenNow)))
        << "the chosen picture stays in sight";
}

TEST_F(GalleryTest, AClickOnAThumbnailSelectsItsRowAndThePreviewFollows)
{
    OpenPictures();
    ShowGallery();
    // Item 2 is pics\c.xmg at list row 4, 20 pixels wide.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, ItemPlace(2).center());
    Settle();
    EXPECT_EQ(SelectedListRows(), std::vector<int>{4});
    EXPECT_EQ(Ui().CurrentRow(), 4);
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 20) << "c.xmg previewed";

    // Ctrl adds item 0, list row 0, to the selection.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier, ItemPlace(0).center());
    Settle();
    EXPECT_EQ(SelectedListRows(), (std::vector<int>{0, 4}));

    // Right from item 0 goes to item 1, pics\b.tm at list row 2, passing over notes.txt at row 1.
    QTest::keyClick(View(), Qt::Key_Right);
    Settle();
    EXPECT_EQ(SelectedListRows(), std::vector<int>{2}) << "the keys move through the pictures only";
    EXPECT_EQ(Ui().TMImageName(), "bark");
}

TEST_F(GalleryTest, ASelectionMadeThroughEitherSelectionModelAloneIsTheOthers)
{
    OpenPictures();
    ShowGallery();
    // Rows 0, 1 and 4 are a.xmg, notes.txt and pics\c.xmg; only 0 and 4 have items, 0 and 2.
    SelectRows({0, 1, 4});  // as a screen reader sets it: the list's model, no click
    EXPECT_EQ(SelectedItems(), (std::vector<int>{0, 2})) << "the text entry has no thumbnail";
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 64);

    // List row 4 is gallery item 2, so the gallery's current index must follow.
    Ui().ListView1()->selectionModel()->setCurrentIndex(Ui().Model().index(4, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Settle();
    EXPECT_EQ(View()->currentIndex().row(), 2);
    EXPECT_EQ(SelectedItems(), std::vector<int>{2});

    // Gallery item 1 is list row 2, pics\b.tm, whose image is named "bark".
    View()->selectionModel()->setCurrentIndex(Items().index(1), QItemSelectionModel::ClearAndSelect);
    Settle();
    EXPECT_EQ(SelectedListRows(), std::vector<int>{2});
    EXPECT_EQ(Ui().CurrentRow(), 2);
    EXPECT_EQ(Ui().TMImageName(), "bark") << "the preview follows the gallery's own model too";

    Gallery().Toggle()->trigger();  // back to the list: the row stays chosen
    Settle();
    EXPECT_EQ(SelectedListRows(), std::vector<int>{2});
}

TEST_F(GalleryTest, ThumbnailsFitTheChosenSideAndADamagedPictureSaysWhyWithoutAMessage)
{
    OpenPictures();
    ShowGallery();
    WaitForThumbnails();
    struct Case {
        const char* name;
        QSize size;
    };
    const int side = Gallery().Thumbnails().Side();
    // Every test picture is at most 64 on either side, so with a side of 64 or more each is kept
    // at its own size.
    ASSERT_GE(side, 64);
    for (const Case& c : {Case{"a.xmg", QSize(64, 32)}, Case{"pics\\b.tm", QSize(16, 16)},
                          Case{"pics\\c.xmg", QSize(20, 40)}}) {
        const GalleryThumbnail* thumbnail = ThumbnailOf(c.name);
        ASSERT_NE(thumbnail, nullptr) << c.name;
        EXPECT_EQ(thumbnail->image.size(), c.size) << c.name << ": never enlarged";
        EXPECT_TRUE(thumbnail->problem.isEmpty()) << c.name;
    }

    // The slider's minimum gives a side of 64, which a.xmg at 64x32 fits exactly.
    Gallery().SizeSlider()->setValue(Gallery().SizeSlider()->minimum());
    WaitForThumbnails();
    EXPECT_EQ(Gallery().Thumbnails().Side(), 64);
    EXPECT_EQ(ThumbnailOf("a.xmg")->image.size(), QSize(64, 32));

    const GalleryThumbnail* broken = ThumbnailOf("broken.xmg");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->image.isNull());
    EXPECT_FALSE(broken->problem.isEmpty());
    // Item 3 is broken.xmg: its tool tip is the entry name on the first line and the problem text
    // at the end.
    const QString tip = Items().index(3).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("broken.xmg\n"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(broken->problem));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The fixture records every question and message; an empty record means drawing the damaged
    // picture showed none.
    EXPECT_EQ(events.events, std::vector<std::string>{}) << "no beep, no message while thumbnails are drawn";
}

TEST_F(GalleryTest, CtrlWheelAndTheSliderChooseTheSideInSteps)
{
    OpenPictures();
    ShowGallery();
    QSlider* slider = Gallery().SizeSlider();
    // Slider value 8 gives a side of 128, and one wheel notch moves it to 144, a step of 16.
    slider->setValue(8);
    EXPECT_EQ(Gallery().Thumbnails().Side(), 128);
    const QPoint at = View()->viewport()->rect().center();
    // An angle delta of 120 is one wheel notch; with Ctrl held it changes the side instead of
    // scrolling.
    QWheelEvent up(at, View()->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(View()->viewport(), &up);
    EXPECT_EQ(Gallery().Thumbnails().Side(), 144);
    for (int i = 0; i < 20; ++i)
        QApplication::sendEvent(View()->viewport(), &up);
    EXPECT_EQ(Gallery().Thumbnails().Side(), 256) << "never beyond 256";
    // The grid cell is the side plus 8.
    EXPECT_EQ(View()->gridSize().width(), 256 + 8);
}

TEST_F(GalleryTest, ThumbnailsAreKeptOnDiskForTheArchiveAsItIs)
{
    const std::string path = OpenPictures();
    ShowGallery();
    WaitForThumbnails();
    const fs::path cacheRoot = cache_.Path() / "morvek" / "gallery";
    // a.xmg, pics\b.tm and pics\c.xmg; broken.xmg leaves no file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FilesBelow(cacheRoot).size() == 3; }, 10000))
        << "the three pictures that could be drawn";
    // The only folder under the cache root is this archive's, made readable, writable and
    // enterable by its owner alone.
    EXPECT_EQ(fs::status(*fs::directory_iterator(cacheRoot)).permissions() & fs::perms::all, fs::perms::owner_all);

    // A kept thumbnail is shown as kept: paint one over, and it comes back
    // painted over when the archive opens again.
    const fs::path folder = *fs::directory_iterator(cacheRoot);
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Each kept file is replaced by a red 64x32 JPEG under the same name, so the next open can
    // tell a kept thumbnail from a freshly drawn one.
    for (const std::string& file : FilesBelow(folder))
        ASSERT_TRUE(red.save(QString::fromStdString((folder / file).string()), "JPEG"));
    Open(path);
    WaitForThumbnails();
    // JPEG is lossy, so the red read back is 254, not 255.
    EXPECT_EQ(ThumbnailOf("a.xmg")->image.pixelColor(5, 5).red(), 254) << "read from disk, not drawn";

    // The same archive rewritten is another archive to the cache.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    Open(path);
    WaitForThumbnails();
    // The kept red picture is not used; drawing from the green test card gives a low red value.
    EXPECT_LT(ThumbnailOf("a.xmg")->image.pixelColor(5, 5).red(), 200);
    // Three new files beside the first three, in a second folder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FilesBelow(cacheRoot).size() == 6; }, 10000))
        << "kept beside the first archive's, in a folder of its own";
}

// A picture imported and not saved yet shows as it will be saved; it is not
// kept on disk, for the archive does not hold it; Undo brings the old back.
TEST_F(GalleryTest, AnImportedPictureShowsBeforeTheSaveAndUndoBringsTheOldOneBack)
{
    OpenPictures();
    ShowGallery();
    WaitForThumbnails();
    const fs::path cacheRoot = cache_.Path() / "morvek" / "gallery";
    ASSERT_TRUE(QTest::qWaitFor([&] { return FilesBelow(cacheRoot).size() == 3; }, 10000));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, ItemPlace(0).center());
    Settle();
    ASSERT_EQ(SelectedListRows(), std::vector<int>{0});

    const std::uint8_t other[3] = {250, 5, 90};
    // A 12x7 PNG in another colour, so the imported thumbnail differs in size from a.xmg's 64x32.
    const std::string png = (dir_.Path() / "new.png").string();
    WritePng(*ToBitmap(TestCard(12, 7, other)), png);
    // The queued answer is the file the fake open dialog returns when Import picture asks.
    dialogs.openAnswers.push_back(png);
    Ui().Edit().Importpicture1->trigger();
    Settle();
    WaitForThumbnails();
    ASSERT_NE(ThumbnailOf("a.xmg"), nullptr);
    EXPECT_EQ(ThumbnailOf("a.xmg")->image.size(), QSize(12, 7));
    EXPECT_TRUE(ThumbnailOf("a.xmg")->problem.isEmpty()) << ThumbnailOf("a.xmg")->problem.toStdString();
    // Still the three files from before the import.
    EXPECT_EQ(FilesBelow(cacheRoot).size(), 3u) << "nothing kept of bytes the archive does not hold";
    EXPECT_TRUE(Items().index(0).data(Qt::FontRole).value<QFont>().italic()) << "marked as its row is";
    EXPECT_EQ(Items().index(0).data(Qt::AccessibleDescriptionRole).toString().toStdString(), "Changed, not saved yet");

    // Ctrl+Z sent to the gallery undoes the import, so a.xmg is drawn from the archive's bytes
    // again.
    QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    WaitForThumbnails();
    ASSERT_NE(ThumbnailOf("a.xmg"), nullptr);
    EXPECT_EQ(ThumbnailOf("a.xmg")->image.size(), QSize(64, 32));
}

// Del in the gallery deletes the chosen pictures as it deletes the list's
// rows: after the question, and struck through until the save.
TEST_F(GalleryTest, DelDeletesTheChosenPicturesAfterTheQuestion)
{
    OpenPictures();
    ShowGallery();
    // Items 0 and 2, list rows 0 and 4.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, ItemPlace(0).center());
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ControlModifier, ItemPlace(2).center());
    Settle();
    // Cleared so the last event below is the delete question.
    events.events.clear();
    // The fixture answers No to the first question.
    events.answers = {false};
    QTest::keyClick(View(), Qt::Key_Delete);
    Settle();
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), "confirm: Confirm: Delete the 2 selected entries from the archive?");
    EXPECT_FALSE(Items().index(0).data(Qt::FontRole).value<QFont>().strikeOut()) << "answered No";

    events.answers = {true};
    QTest::keyClick(View(), Qt::Key_Delete);
    Settle();
    // Both chosen pictures are marked deleted; item 1, which was not chosen, is not.
    for (int item : {0, 2})
        EXPECT_TRUE(Items().index(item).data(Qt::FontRole).value<QFont>().strikeOut()) << item;
    EXPECT_FALSE(Items().index(1).data(Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(Items().index(0).data(Qt::AccessibleDescriptionRole).toString().toStdString(), "Deleted, not saved yet");
}

TEST_F(GalleryTest, EnterAndADoubleClickOpenThePreviewAndTheContextMenuIsTheLists)
{
    OpenPictures();
    ShowGallery();
    // Another tab is shown first so the switch to tab 0 can be seen.
    Ui().PreviewTabs()->setCurrentIndex(1);
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, ItemPlace(0).center());
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, ItemPlace(0).center());
    Settle();
    EXPECT_EQ(Ui().PreviewTabs()->currentIndex(), 0);
    EXPECT_EQ(Ui().Image1()->Picture()->Width(), 64);

    Ui().PreviewTabs()->setCurrentIndex(1);
    View()->setFocus();
    // Right moves to item 1, pics\b.tm, and Return previews it.
    QTest::keyClick(View(), Qt::Key_Right);
    QTest::keyClick(View(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Ui().PreviewTabs()->currentIndex(), 0);
    EXPECT_EQ(Ui().TMImageName(), "bark");

    QMenu* rowMenu = Ui().Browser().RowMenu();
    // The event goes to the viewport at item 1; the menu that opens is the list's row menu.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, ItemPlace(1).center(),
                                View()->viewport()->mapToGlobal(ItemPlace(1).center()));
    QApplication::sendEvent(View()->viewport(), &menuEvent);
    ASSERT_TRUE(rowMenu->isVisible());
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled()) << "enabled for the picture chosen in the gallery";
    EXPECT_TRUE(Ui().Edit().Delete1->isEnabled());
    // Rename stays off in the gallery even with a picture chosen.
    EXPECT_FALSE(Ui().Edit().Rename1->isEnabled()) << "names are edited in the list, which is hidden";
    rowMenu->close();
}

}  // namespace
}  // namespace morvek::testing
