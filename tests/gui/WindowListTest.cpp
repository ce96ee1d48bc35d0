/*
 * Drives the real main window through the WindowTest fixture and checks the list, sorting,
 * extraction and the recent-archive menu. Each test builds an archive with the XArc helpers, opens
 * it by queueing a path for the scripted open dialog, selects rows and triggers actions. It then
 * checks the model, the status panels, which actions are enabled, the recorded beeps and messages,
 * and the files on disk. Answers for the open and folder dialogs are queued before the action that
 * asks for them. The recorded events are cleared just before the step whose messages are counted.
 */
#include <QAction>
#include <QCheckBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include <QMenu>
#include <QMenuBar>

#include "WindowFixture.h"
#include "settings/IniFile.h"

namespace morvek::testing {
namespace {

TEST_F(WindowTest, StartsEmptyWithOnlyOpenAndExitEnabled)
{
    form->show();
    Settle();
    EXPECT_EQ(form->windowTitle().toStdString(), "Morvek extractor");
    EXPECT_EQ(Ui().Model().rowCount(), 0);
    // The three status panels hold the line, the file name and the extraction result.
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_EQ(Panel(panel), "");
    EXPECT_TRUE(Ui().Open1()->isEnabled());
    EXPECT_TRUE(Ui().Exit1()->isEnabled());
    EXPECT_FALSE(Ui().Extract1()->isEnabled());
    EXPECT_FALSE(Ui().Savepicture1()->isEnabled());
    EXPECT_EQ(Ui().Open1()->shortcut().toString().toStdString(), "Ctrl+O");
    EXPECT_EQ(Ui().Savepicture1()->shortcut().toString().toStdString(), "Ctrl+S");
    const auto ui = Ui();
    // The image controls are hidden at start while ScrollBox1 shows.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.Label5(), ui.Edit2(), ui.CheckBox1(), ui.CheckBox2(), ui.Label6(),
                                         ui.SpeedButton1(), ui.SpeedButton2(), ui.SpeedButton3()})
        EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(Ui().ScrollBox1()->isVisible());
}

TEST_F(WindowTest, VisibleImageControlsSetsTwoGroups)
{
    form->show();
    // The first flag shows SpeedButton1, SpeedButton2 and CheckBox2; the second shows SpeedButton3
    // and Label5 and hides ScrollBox1.
    form->VisibleImageControls(true, false);
    EXPECT_TRUE(Ui().SpeedButton1()->isVisible());
    EXPECT_TRUE(Ui().SpeedButton2()->isVisible());
    EXPECT_TRUE(Ui().CheckBox2()->isVisible());
    EXPECT_FALSE(Ui().SpeedButton3()->isVisible());
    EXPECT_FALSE(Ui().Edit2()->isVisible());
    form->VisibleImageControls(false, true);
    EXPECT_TRUE(Ui().SpeedButton3()->isVisible());
    EXPECT_TRUE(Ui().Label5()->isVisible());
    EXPECT_FALSE(Ui().ScrollBox1()->isVisible());
}

TEST_F(WindowTest, OpeningListsEntriesInCatalogueOrderAndHidesThePreview)
{
    form->show();
    // The name holds a Latin-1 byte; RowName converts back through Latin-1, so the byte must
    // survive the round trip.
    const std::string path = WriteArchive({{"b.xmg", "12"}, {"A\\c.TM", ""}, {"caf\xE9.cir", "x"}});
    Open(path);
    ASSERT_EQ(Ui().Model().rowCount(), 3);
    EXPECT_EQ(RowName(0), "b.xmg");
    EXPECT_EQ(RowName(2), "caf\xE9.cir");
    // The extension keeps its case; column 2 is the content size, 2 for "12".
    EXPECT_EQ(Ui().Model().index(1, 1).data().toString().toStdString(), ".TM");
    EXPECT_EQ(Ui().Model().index(0, 2).data().toString().toStdString(), "2");
    EXPECT_EQ(Ui().Model().index(2, 3).data().toString().toStdString(), "20");
    EXPECT_EQ(Panel(1), "File name: a.xarc");
    EXPECT_EQ(Panel(0), "");  // opening leaves the line and time panels alone
    EXPECT_TRUE(Ui().Extract1()->isEnabled());
    EXPECT_FALSE(Ui().ScrollBox1()->isVisible());
    EXPECT_FALSE(Ui().Label4()->isVisible());
    EXPECT_EQ(Ui().OpenDialog1FileName(), path);

    // An empty archive leaves no rows and disables Extract.
    Open(WriteArchive({}, "empty.xarc"));
    EXPECT_EQ(Ui().Model().rowCount(), 0);
    EXPECT_FALSE(Ui().Extract1()->isEnabled());
    // The open dialog starts from the last archive that was opened.
    EXPECT_EQ(dialogs.openStarts.back(), path);  // the dialog starts from the last archive
}

TEST_F(WindowTest, AnArchiveThatCannotBeOpenedLeavesEverythingAsItWas)
{
    form->show();
    const std::string path = WriteArchive({{"kept.txt", "1"}});
    Open(path);
    events.events.clear();
    // The failed open keeps the rows, the panel and the remembered file name, and yields exactly a
    // beep and then a message naming the file.
    Open(dir_ / "missing.xarc");
    EXPECT_EQ(Ui().Model().rowCount(), 1);
    EXPECT_EQ(Panel(1), "File name: a.xarc");
    EXPECT_EQ(Ui().OpenDialog1FileName(), path);
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0], "beep");
    EXPECT_NE(events.events[1].find("missing.xarc"), std::string::npos);
}

TEST_F(WindowTest, CancellingTheOpenDialogChangesNothing)
{
    form->show();
    Open(WriteArchive({{"x", "1"}}));
    // A nullopt answer is a cancelled open dialog.
    dialogs.openAnswers.push_back(std::nullopt);
    Ui().Open1()->trigger();
    EXPECT_EQ(Ui().Model().rowCount(), 1);
}

TEST_F(WindowTest, ColumnsSortAscendingSizeAsNumberOthersAsText)
{
    form->show();
    Open(WriteArchive({{"b", std::string(9, 'x')},
                       {"B.dat", std::string(100, 'x')},
                       {"a", std::string(10, 'x')},
                       {"c", std::string(10, 'x')}}));
    // Sizes 9, 100, 10, 10 sort numerically to b, a, c, B.dat, with a before c because the sort is
    // stable.
    form->ListView1ColumnClick(2);
    EXPECT_EQ(RowName(0), "b");
    EXPECT_EQ(RowName(1), "a");
    EXPECT_EQ(RowName(2), "c");  // equal sizes keep their order
    EXPECT_EQ(RowName(3), "B.dat");
    form->ListView1ColumnClick(3);  // Unknown 0, 10, 20, 30 as text
    EXPECT_EQ(Ui().Model().index(0, 3).data().toString().toStdString(), "0");
    EXPECT_EQ(Ui().Model().index(1, 3).data().toString().toStdString(), "10");
    // Names compare case-folded, so "b" is a prefix of "b.dat" and comes first.
    form->ListView1ColumnClick(0);
    EXPECT_EQ(RowName(0), "a");
    EXPECT_EQ(RowName(1), "b");  // "b" and "B.dat": case folded, shorter first
    EXPECT_EQ(RowName(2), "B.dat");
    EXPECT_EQ(Ui().SortColumn(), 0);
    // Sorting reorders only the view: each row's entry index still names the same archive entry.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Ui().Archive().FileName(static_cast<std::size_t>(Ui().Model().EntryOfRow(row))), RowName(row));
}

TEST_F(WindowTest, SizeSortsAsNumbersAndUnknownAsText)
{
    form->show();
    const std::string path = dir_ / "numbers.xarc";
    // Each record's two numbers are equal, so the two columns can be compared directly.
    WriteFile(path, XArcHeader(0, 3, 0) + XArcRecord("nine", 9, 9) + XArcRecord("hundred", 100, 100) +
                        XArcRecord("ten", 10, 10));
    Open(path);
    form->ListView1ColumnClick(2);
    EXPECT_EQ((std::vector<std::string>{RowName(0), RowName(1), RowName(2)}),
              (std::vector<std::string>{"nine", "ten", "hundred"}));
    // As text, "10" < "100" < "9" gives ten, hundred, nine, while as numbers 9 < 10 < 100 gives
    // nine, ten, hundred.
    form->ListView1ColumnClick(3);
    EXPECT_EQ((std::vector<std::string>{RowName(0), RowName(1), RowName(2)}),
              (std::vector<std::string>{"ten", "hundred", "nine"}));
}

TEST_F(WindowTest, ACatalogueCutShortIsReportedAndListed)
{
    form->show();
    const std::string path = dir_ / "short.xarc";
    // The header promises 5 records but only 3 follow, and those 3 are still listed.
    WriteFile(path, XArcHeader(0, 5, 0) + XArcRecord("a", 0, 0) + XArcRecord("b", 0, 0) + XArcRecord("c", 0, 0));
    Open(path);
    EXPECT_EQ(events.events,
              std::vector<std::string>{"message: Error. Wrong FilesCount. FilesCount: 5 Real files count 3"});
    EXPECT_EQ(Ui().Model().rowCount(), 3);
}

TEST_F(WindowTest, ExtremeSizesSortWithoutOverflow)
{
    form->show();
    const std::string path = dir_ / "sizes.xarc";
    // INT32_MAX minus INT32_MIN does not fit in 32 bits, so a comparison by subtraction would
    // wrap; the expected order min, zero, max shows that it does not.
    WriteFile(path, XArcHeader(0, 3, 0) + XArcRecord("max", INT32_MAX, 0) + XArcRecord("min", INT32_MIN, 0) +
                        XArcRecord("zero", 0, 0));
    Open(path);
    form->ListView1ColumnClick(2);
    EXPECT_EQ(RowName(0), "min");
    EXPECT_EQ(RowName(1), "zero");
    EXPECT_EQ(RowName(2), "max");
}

TEST_F(WindowTest, TheSelectionHandlerRunsOncePerAction)
{
    form->show();
    Open(WriteArchive({{"one.txt", "1"}, {"empty.xmg", ""}, {"two.txt", "2"}}));
    // One ClearAndSelect means one handler run: row 1 is empty, so exactly one beep and one
    // message follow. The "Line:" panel is one-based, so row 1 shows 2.
    SelectRows({1});
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Error. Size of file = 0."}));
    EXPECT_EQ(Panel(0), "Line:2");
    events.events.clear();
    // The preview follows the first selected row; with row 1 still first, nothing new is reported.
    SelectRows({1, 2});  // the first selected row stays: no new preview
    EXPECT_TRUE(events.events.empty());
    SelectRows({2, 0});
    // With rows 2 and 0 selected, row 0 is first, so the panel shows Line:1.
    EXPECT_EQ(Panel(0), "Line:1");
    Ui().ListView1()->clearSelection();
    Settle();
    // An empty selection shows Line:0 and raises no message.
    EXPECT_EQ(Panel(0), "Line:0");
    EXPECT_TRUE(events.events.empty());
}

TEST_F(WindowTest, ExtractionGuardsBeepAndExplain)
{
    form->show();
    // The guards run before any folder is asked for, so folderStarts stays empty.
    form->BitBtn1Click();
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Error ! Nothing to extract."}));
    Open(WriteArchive({{"a", "1"}}));
    events.events.clear();
    form->BitBtn1Click();
    EXPECT_EQ(events.events, (std::vector<std::string>{"beep", "message: Error ! Select one or more frames."}));
    EXPECT_TRUE(dialogs.folderStarts.empty());
}

TEST_F(WindowTest, ExtractionWritesSelectedRowsInDisplayOrderIntoTheChosenFolder)
{
    form->show();
    Open(WriteArchive({{"big", std::string(30, 'b')}, {"small", "s"}, {"mid", std::string(5, 'm')}, {"skip", "k"}}));
    // Sorted by size, the rows are small(1), skip(1), mid(5) and big(30); skip stays after small
    // because the sort is stable.
    form->ListView1ColumnClick(2);
    SelectRows({0, 2, 3});  // small, mid, big
    TempDir out;
    WriteFile(out / "mid", "old");
    // The one replace question, for mid, is answered No, so mid keeps "old".
    events.answers = {false};
    dialogs.folderAnswers.push_back(out.Path().string());
    Ui().Extract1()->trigger();
    EXPECT_EQ(dialogs.folderInstructions.back(), "Choose destination folder");
    EXPECT_EQ(dialogs.folderStarts.back(), std::filesystem::current_path().string());
    EXPECT_EQ(ReadFile(out / "small"), "s");
    EXPECT_EQ(ReadFile(out / "mid"), "old");
    EXPECT_EQ(ReadFile(out / "big"), std::string(30, 'b'));
    EXPECT_FALSE(std::filesystem::exists(out / "skip"));
    EXPECT_EQ(Panel(2), "Done");
    EXPECT_EQ(Ui().LastExtractDir(), out.Path().string());

    // A cancelled folder dialog starts at the last extraction folder, keeps that folder and clears
    // the Done panel.
    dialogs.folderAnswers.push_back(std::nullopt);
    Ui().Extract1()->trigger();
    EXPECT_EQ(dialogs.folderStarts.back(), out.Path().string());
    EXPECT_EQ(Panel(2), "");
    EXPECT_EQ(Ui().LastExtractDir(), out.Path().string());
}

TEST_F(WindowTest, ErrorsOfAHandlerAreReportedAndTheWindowGoesOn)
{
    form->show();
    // The middle entry needs folders that the plain command does not create: first is written, the
    // run stops there, and last is never written.
    Open(WriteArchive({{"first", "1"}, {"no\\folder\\file", "2"}, {"last", "3"}}));
    SelectRows({0, 1, 2});
    TempDir out;
    dialogs.folderAnswers.push_back(out.Path().string());
    events.events.clear();
    Ui().Extract1()->trigger();
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].rfind("message: Cannot create file \"", 0), 0u) << events.events[0];
    EXPECT_EQ(events.events[0].back(), '.');
    EXPECT_TRUE(std::filesystem::exists(out / "first"));
    EXPECT_FALSE(std::filesystem::exists(out / "last"));
    EXPECT_EQ(Panel(2), "");
    // Open stays enabled after the error, so the window goes on working.
    EXPECT_TRUE(Ui().Open1()->isEnabled());
}

TEST_F(WindowTest, HostileNamesAreRefusedWhenExtracting)
{
    form->show();
    Open(WriteArchive({{"..\\up.txt", "x"}, {"ok.txt", "y"}}));
    SelectRows({0, 1});
    TempDir root;
    std::filesystem::create_directory(root.Path() / "out");
    dialogs.folderAnswers.push_back((root.Path() / "out").string());
    events.events.clear();
    Ui().Extract1()->trigger();
    EXPECT_FALSE(std::filesystem::exists(root.Path() / "up.txt"));
    EXPECT_TRUE(std::filesystem::exists(root.Path() / "out" / "ok.txt"));
    EXPECT_EQ(events.events.front(), "beep");
    EXPECT_EQ(Panel(2), "Done");
}

TEST_F(WindowTest, AMillionEntriesAreListedThroughTheModel)
{
    form->show();
    TXArc archive;
    std::string bytes = XArcHeader(0, 1'000'000, 0);
    for (int i = 0; i < 1'000'000; ++i)
        bytes += XArcRecord("entry" + std::to_string(i) + ".bin", i % 1000, 0);
    const std::string path = dir_ / "million.xarc";
    WriteFile(path, bytes);
    Open(path);
    // Every record is listed through the model.
    EXPECT_EQ(Ui().Model().rowCount(), 1'000'000);
    Ui().ListView1()->selectAll();
    Settle();
    // After selecting all, the first row becomes current, shown as Line:1.
    EXPECT_EQ(Ui().CurrentRow(), 0);
    EXPECT_EQ(Panel(0), "Line:1");
}

}  // namespace
}  // namespace morvek::testing

namespace morvek::testing {
namespace {

TEST_F(WindowTest, RecentArchivesAreRememberedNewestFirstAndMissingOnesGreyedOut)
{
    form->show();
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i)
        paths.push_back(WriteArchive({{"x", "1"}}, std::to_string(i) + ".xarc"));
    for (const std::string& path : paths)
        Open(path);
    // Opening 0 to 9 leaves 9 down to 2 in the list of 8. Reopening 5 moves it to the front: 5, 9,
    // 8, 7, 6, 4, 3, 2.
    Open(paths[5]);
    const std::vector<std::string> recent = Ui().RecentArchives();
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent[0], paths[5]);
    EXPECT_EQ(recent[1], paths[9]);
    EXPECT_EQ(recent[7], paths[2]);
    Open(paths[5]);  // the first already: the list stays as it is, on disk too
    EXPECT_EQ(Ui().RecentArchives(), recent);
    // The list is stored as File1 to File8 in the Recent section, newest first.
    EXPECT_EQ(IniFile::Load(SettingsPath()).Value("Recent", "File1").value_or(""), paths[5]);
    EXPECT_EQ(IniFile::Load(SettingsPath()).Value("Recent", "File8").value_or(""), paths[2]);

    std::filesystem::remove(paths[9]);
    // Emitting aboutToShow rebuilds the menu, which checks each file: the deleted paths[9] at item
    // 1 is disabled.
    Q_EMIT Ui().Recent1()->aboutToShow();
    const QList<QAction*> items = Ui().Recent1()->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    // Item 2 is paths[8], and triggering it opens that archive.
    items[2]->trigger();
    EXPECT_EQ(Ui().OpenDialog1FileName(), paths[8]);
    // The window's own keys are not touched by the list.
    EXPECT_FALSE(IniFile::Load(SettingsPath()).Value("TForm1", "Recent1").has_value());
}

TEST_F(WindowTest, TheRecentMenuSaysNoneUntilAnArchiveIsOpenedAndKeepsThatItemForLater)
{
    const auto items = [this] {
        Q_EMIT Ui().Recent1()->aboutToShow();
        return Ui().Recent1()->actions();
    };
    const QList<QAction*> none = items();
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none.front()->text().toStdString(), "(none)");
    EXPECT_FALSE(none.front()->isEnabled());
    // Equal lists of pointers mean the same "(none)" action object is reused.
    EXPECT_EQ(items(), none) << "shown again, the menu holds the same item";

    const std::string path = WriteArchive({{"x", "1"}});
    Open(path);
    const QList<QAction*> recent = items();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.front()->text().toStdString(), path);
    EXPECT_TRUE(recent.front()->isEnabled());
    // Once an archive is opened, the "(none)" action is kept with its text instead of being
    // deleted.
    EXPECT_EQ(none.front()->text().toStdString(), "(none)") << "the item waits for a menu without archives";
}

// The archive of the last session is where the open dialog starts, not an
// open archive: nothing offers to act on it before it is opened again.
TEST_F(WindowTest, AWindowRememberingAnArchiveActsOnNoneUntilOneIsOpened)
{
    const std::string path = WriteArchive({{"x", "1"}});
    Open(path);
    form->close();
    form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    Settle();
    ASSERT_EQ(Ui().OpenDialog1FileName(), path);
    EXPECT_EQ(Ui().Model().rowCount(), 0);
    // The File menu is the first menu-bar entry, and its mount action is found by its text.
    const QList<QAction*> file = form->menuBar()->actions().front()->menu()->actions();
    const auto mount = std::find_if(file.begin(), file.end(),
                                    [](QAction* action) { return action->text() == QLatin1String("Mount as folder"); });
    ASSERT_NE(mount, file.end());
    EXPECT_FALSE((*mount)->isEnabled());
    EXPECT_FALSE(Ui().Browser().RowActions().openFolder->isEnabled());
    EXPECT_FALSE(Ui().Edit().Savearchiveas1->isEnabled());

    Open(path);
    EXPECT_TRUE((*mount)->isEnabled());
    EXPECT_TRUE(Ui().Browser().RowActions().openFolder->isEnabled());
}

}  // namespace
}  // namespace morvek::testing
