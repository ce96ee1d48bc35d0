// The Edit menu: changes collect in the list (italic rows, a marked title)
// until the archive is saved, and what is saved is what LoadCatalogue reads
// back.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "Person.h"
#include "WindowFixture.h"
#include "browser/FolderTreeModel.h"
#include "fixtures/RgbPicture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/tm/Tm.h"
#include "formats/xarc/XArc.h"
#include "imaging/PictureWriters.h"
#include "support/PixelAt.h"
#include "support/RecordingEvents.h"
#include "support/TreeSnapshot.h"
#include "window/CloseOnSessionEnd.h"

namespace morvek::testing {
namespace {

// Drives the main window through the Edit menu, its shortcuts, the row menu and drag and drop,
// then checks what the list, title, preview and status show, and what a save writes. EditTest
// extends WindowTest: SetUp shows and activates the form, writes a three-entry archive and opens
// it. Each test therefore starts from one.txt, two.txt and textures\wall.txt with nothing changed.
// Helpers find rows by name, read a row's font and accessible description together, and act as a
// person would (F2 and Enter, Delete, a mouse click, a drop), settling the event loop after each.
// Dialog and question answers are queued on the fixture's dialogs and events before the action
// that asks, and the recorded events are checked afterwards.
constexpr const char* kTitle = "Morvek extractor";
// The title a pending change gives: kTitle with a leading '*'. Tests compare whole titles against
// these two, so both must change together.
constexpr const char* kMarkedTitle = "*Morvek extractor";

class EditTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so form exists before it is shown.
        WindowTest::SetUp();
        form->show();
        // The window must be active before the tests send key clicks and shortcuts to its widgets;
        // the fatal assert stops SetUp if it never becomes active.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The backslash name puts one entry under a textures folder, which the folder-pane and
        // drop tests rely on.
        archive_ = WriteArchive({{"one.txt", "first"}, {"two.txt", "second!"}, {"textures\\wall.txt", "bricks"}});
        Open(archive_);
    }

    const app::EditActions& Edit() const { return Ui().Edit(); }
    app::EntryBrowser& Browser() const { return Ui().Browser(); }
    std::string Title() const { return form->windowTitle().toStdString(); }

    void Trigger(QAction* action)
    {
        // Triggering a disabled action would do nothing and let a later expectation fail for the
        // wrong reason, so a disabled action fails here, naming the action.
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        Settle();
        Settle();  // what the first pass queued (a rename, the preview)
    }

    int RowOf(const std::string& name) const
    {
        // Scans the model's rows in order and returns the first whose name matches, or -1 when
        // none does; tests use -1 to check that a renamed entry's old name is gone.
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            if (RowName(row) == name)
                return row;
        return -1;
    }
    std::vector<std::string> RowNames() const
    {
        // Names in model order, so comparisons against a vector also check the order of rows.
        std::vector<std::string> names;
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            names.push_back(RowName(row));
        return names;
    }
    // Changed rows show in italics, deleted ones struck through, and say so
    // to screen readers.
    bool Italic(int row) const { return Marked(row, &QFont::italic, "Changed, not saved yet"); }
    bool Struck(int row) const { return Marked(row, &QFont::strikeOut, "Deleted, not saved yet"); }
    // shows is a QFont getter such as italic or strikeOut. The row counts as marked when its font
    // says so, and the accessible description must equal said exactly when it is marked. For
    // example, an italic row must say "Changed, not saved yet" and a plain row must not.
    bool Marked(int row, bool (QFont::*shows)() const, const std::string& said) const
    {
        const QModelIndex cell = Ui().Model().index(row, 0);
        const bool marked = (cell.data(Qt::FontRole).value<QFont>().*shows)();
        EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString().toStdString() == said, marked) << RowName(row);
        return marked;
    }
    std::string Cell(int row, int column) const
    {
        return Ui().Model().index(row, column).data().toString().toStdString();
    }
    // Returns "" when there is no current row, so tests can compare the name without checking the
    // row first.
    std::string CurrentName() const { return Ui().CurrentRow() < 0 ? "" : RowName(Ui().CurrentRow()); }

    // What the text view shows; "" when it is not shown.
    std::string ShownText() const
    {
        return Ui().BytesView()->isVisible() ? Ui().BytesView()->Text()->toPlainText().toStdString() : "";
    }
    // The status bar's facts and the Info tab both say so of a change not
    // saved yet, and neither says it of anything else.
    bool MarkedNotSaved() const
    {
        // Each text counts as marked when it begins with "not saved". The two must agree, and the
        // helper is true only when both are marked.
        const bool facts = Ui().Facts()->text().startsWith(QStringLiteral("not saved"));
        const bool info = Ui().Info()->Text().startsWith(QStringLiteral("not saved"));
        EXPECT_EQ(facts, info) << Ui().Facts()->text().toStdString() << " / " << Ui().Info()->Text().toStdString();
        return facts && info;
    }
    void ClickRow(const std::string& name)
    {
        // Clicks the centre of the row's first cell in the list viewport. This is a real mouse
        // selection, unlike SelectRows, so both paths to the preview get tested.
        const QRect place = Ui().ListView1()->visualRect(Ui().Model().index(RowOf(name), 0));
        QTest::mouseClick(Ui().ListView1()->viewport(), Qt::LeftButton, {}, place.center());
        Settle();
    }

    void SelectNamed(const std::string& name)
    {
        const int row = RowOf(name);
        // An assert in a void helper returns from the helper only, so a missing name is reported
        // here and the calling test carries on.
        ASSERT_GE(row, 0) << name;
        SelectRows({row});
    }

    // The entries of the archive on disk, each name with its bytes.
    std::vector<std::pair<std::string, std::string>> OnDisk(const std::string& path) const
    {
        // Reads the entry table back with LoadCatalogue and slices each entry's bytes out of the
        // raw file by its Start and Size. If loading fails, the list comes back empty along with a
        // failure that gives the reason.
        const Result<TXArc> catalogue = LoadCatalogue(path).catalogue;
        EXPECT_TRUE(catalogue) << catalogue.Reason();
        std::vector<std::pair<std::string, std::string>> entries;
        if (!catalogue)
            return entries;
        const std::string bytes = ReadFile(path);
        for (std::size_t i = 0; i < catalogue->Entries.size(); ++i)
            entries.emplace_back(std::string(catalogue->FileName(i)),
                                 bytes.substr(static_cast<std::size_t>(catalogue->Entries[i].Start),
                                              static_cast<std::size_t>(catalogue->Entries[i].Size)));
        return entries;
    }

    std::string WriteSource(const std::string& name, const std::string& bytes)
    {
        // Source files go in a sources subfolder of the test directory, which tests later remove
        // files from to make a source go missing.
        const std::string path = dir_.Path() / "sources" / name;
        std::filesystem::create_directories(dir_.Path() / "sources");
        WriteFile(path, bytes);
        return path;
    }

    QLineEdit* NameEditor() const
    {
        // The in-place editor is the index widget on the current cell. The helper returns null
        // when no editor is open, which is how a test sees that Esc closed it.
        return qobject_cast<QLineEdit*>(Ui().ListView1()->indexWidget(Ui().ListView1()->currentIndex()));
    }

    // F2 on the list, the new name typed, Enter.
    void RenameTo(const std::string& name)
    {
        Ui().ListView1()->setFocus();
        QTest::keyClick(Ui().ListView1(), Qt::Key_F2);
        // F2 must have opened an editor on the current row; the test fails here if it did not.
        QLineEdit* editor = NameEditor();
        ASSERT_NE(editor, nullptr);
        // The name is converted as Latin-1, so names with control bytes reach the editor
        // unchanged.
        editor->setText(QString::fromLatin1(name.c_str()));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        Settle();
    }

    void Drop(const std::vector<std::string>& paths, QWidget* on)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        // Both events go to the form, so the point 5 pixels into the target widget is mapped into
        // form coordinates.
        const QPointF at = on->mapTo(form.get(), QPoint(5, 5));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        // A drop is only delivered meaningfully after the enter event was accepted; this checks
        // the form takes file URLs at that point.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        Settle();
        Settle();
    }

    std::string archive_;
};

TEST_F(EditTest, AddedFilesShowInItalicsUntilSavedAndTheSavedArchiveHoldsThem)
{
    EXPECT_EQ(Title(), kTitle);
    EXPECT_TRUE(Edit().Addfiles1->isEnabled());
    EXPECT_FALSE(Edit().Savearchive1->isEnabled());
    const std::string original = ReadFile(archive_);

    // Two files come back from the multi-file dialog, so the three rows become five.
    dialogs.openManyAnswers.push_back({WriteSource("new.bin", "fresh bytes"), WriteSource("more.dat", "xyz")});
    Trigger(Edit().Addfiles1);
    EXPECT_EQ(dialogs.openStarts.back(), dir_.Path().string());
    ASSERT_EQ(Ui().Model().rowCount(), 5);
    const int added = RowOf("new.bin");
    ASSERT_GE(added, 0);
    EXPECT_TRUE(Italic(added));
    // Column 2 is the size: "fresh bytes" is 11 bytes.
    EXPECT_EQ(Cell(added, 2), "11");
    EXPECT_TRUE(Italic(RowOf("more.dat")));
    EXPECT_FALSE(Italic(RowOf("one.txt")));
    EXPECT_EQ(Title(), kMarkedTitle);
    EXPECT_TRUE(Edit().Savearchive1->isEnabled());
    EXPECT_EQ(CurrentName(), "new.bin");      // the added rows are selected
    EXPECT_EQ(ReadFile(archive_), original);  // nothing written yet

    // The added bytes are not in the archive file yet: the preview shows
    // them, marked, but extraction waits for the save.
    EXPECT_EQ(ShownText(), "fresh bytes");
    EXPECT_TRUE(MarkedNotSaved());
    // Cleared so the event count below counts only what Extract does.
    events.events.clear();
    Trigger(Ui().Extract1());
    EXPECT_TRUE(dialogs.folderInstructions.empty());
    // Two events are recorded: the message about unsaved entries is the second, and no folder is
    // asked for.
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[1],
              "message: Added, replaced and imported entries can be taken out once the archive is saved.");

    // One added row and one old row are selected, so the selection kept across the save can be
    // checked.
    SelectRows({added, RowOf("one.txt")});
    Trigger(Edit().Savearchive1);
    EXPECT_EQ(Title(), kTitle);
    // The saved archive keeps the old entries in order, then the added ones in the order they were
    // chosen.
    EXPECT_EQ(OnDisk(archive_), (std::vector<std::pair<std::string, std::string>>{{"one.txt", "first"},
                                                                                  {"two.txt", "second!"},
                                                                                  {"textures\\wall.txt", "bricks"},
                                                                                  {"new.bin", "fresh bytes"},
                                                                                  {"more.dat", "xyz"}}));
    EXPECT_FALSE(Italic(RowOf("new.bin")));
    EXPECT_FALSE(Edit().Savearchive1->isEnabled());
    // Reopened, with the same rows selected.
    EXPECT_EQ(Ui().ListView1()->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(CurrentName(), "one.txt");
    EXPECT_EQ(Ui().OpenDialog1FileName(), archive_);
}

TEST_F(EditTest, UndoAndRedoTakeChangesBackOneByOneAndSayWhichWithTheirKeys)
{
    EXPECT_FALSE(Edit().Undo1->isEnabled());
    EXPECT_FALSE(Edit().Redo1->isEnabled());
    SelectNamed("one.txt");
    // Typed with a forward slash; the list shows it as docs\first.txt, with the slash turned into
    // a backslash.
    RenameTo("docs/first.txt");
    SelectNamed("two.txt");
    // Answers yes to the delete confirmation.
    events.answers = {true};
    Trigger(Edit().Delete1);
    SelectNamed("textures\\wall.txt");
    dialogs.openAnswers.push_back(WriteSource("stone.txt", "stones, not bricks"));
    Trigger(Edit().Replaceentry1);
    // The undo action names the latest change, and the new change leaves nothing to redo.
    EXPECT_EQ(Edit().Undo1->text().toStdString(), "Undo replace of 'textures\\wall.txt'");
    EXPECT_FALSE(Edit().Redo1->isEnabled());

    // The rows, undo text and redo text expected after each Ctrl+Z, from the latest change back to
    // the first.
    struct Step {
        std::vector<std::string> rows;
        const char* undo;
        const char* redo;
    };
    EXPECT_TRUE(Struck(RowOf("two.txt")));
    const std::vector<Step> back = {
        {{"docs\\first.txt", "two.txt", "textures\\wall.txt"},
         "Undo delete of 'two.txt'",
         "Redo replace of 'textures\\wall.txt'"},
        {{"docs\\first.txt", "two.txt", "textures\\wall.txt"}, "Undo rename of 'one.txt'", "Redo delete of 'two.txt'"},
        {{"one.txt", "two.txt", "textures\\wall.txt"}, "Undo", "Redo rename of 'one.txt'"},
    };
    bool deleted = true;  // until the second step back
    for (const Step& step : back) {
        // Ctrl+Z is sent to the list, so the shortcut must work from there and not only from the
        // menu.
        QTest::keyClick(Ui().ListView1(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(RowNames(), step.rows);
        EXPECT_EQ(Struck(RowOf("two.txt")), deleted);
        deleted = false;
        EXPECT_EQ(Edit().Undo1->text().toStdString(), step.undo);
        EXPECT_EQ(Edit().Redo1->text().toStdString(), step.redo);
        EXPECT_TRUE(Edit().Redo1->isEnabled());
    }
    EXPECT_FALSE(Edit().Undo1->isEnabled());
    EXPECT_EQ(Title(), kTitle) << "nothing left to save";
    // Undoing the replace restores the old size: "bricks" is 6 bytes.
    EXPECT_EQ(Cell(RowOf("textures\\wall.txt"), 2), "6");

    // Three redos, using both redo shortcuts, bring back the rename, the delete and the replace,
    // in that order.
    QTest::keyClick(Ui().ListView1(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(Ui().ListView1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(Ui().ListView1(), Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"docs\\first.txt", "two.txt", "textures\\wall.txt"}));
    EXPECT_TRUE(Struck(RowOf("two.txt")));
    // "stones, not bricks" is 18 bytes.
    EXPECT_EQ(Cell(RowOf("textures\\wall.txt"), 2), "18");
    EXPECT_TRUE(Italic(RowOf("textures\\wall.txt")));
    EXPECT_EQ(Title(), kMarkedTitle);

    Trigger(Edit().Savearchive1);
    // The struck-through two.txt is gone from the saved archive, and the rename and the replace
    // are both written.
    EXPECT_EQ(OnDisk(archive_), (std::vector<std::pair<std::string, std::string>>{
                                    {"docs\\first.txt", "first"}, {"textures\\wall.txt", "stones, not bricks"}}));
    EXPECT_EQ(Title(), kTitle);
    EXPECT_EQ(Edit().Undo1->text().toStdString(), "Undo replace of 'textures\\wall.txt'") << "the save keeps the steps";
}

TEST_F(EditTest, TheHistoryGoesBackAndForthSeveralStepsAsChosenInItsDialog)
{
    for (const auto& [from, to] : {std::pair{"one.txt", "a.txt"}, {"a.txt", "b.txt"}, {"b.txt", "c.txt"}}) {
        SelectNamed(from);
        RenameTo(to);
    }
    // Builds a dialog handler that records every line of the HistorySteps list, then clicks the
    // one line matching exactly and presses OK.
    const auto choose = [](const std::string& line, std::vector<std::string>* lines) {
        return [line, lines](QWidget* dialog) {
            auto* steps = dialog->findChild<QListWidget*>(QStringLiteral("HistorySteps"));
            ASSERT_NE(steps, nullptr);
            for (int row = 0; row < steps->count(); ++row)
                lines->push_back(steps->item(row)->text().toStdString());
            const auto found = steps->findItems(QString::fromStdString(line), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << line;
            QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, steps->visualItemRect(found.front()).center());
            Click(dialog, "OK");
        };
    };
    std::vector<std::string> seen;
    Person person(20);
    // The dialog titled History is answered with the first rename, which leaves the archive as it
    // was just after that rename.
    person.Then("History", choose("Rename of 'one.txt'", &seen));
    Trigger(Edit().History1);
    ASSERT_TRUE(person.WaitUntilDone());
    EXPECT_EQ(seen, (std::vector<std::string>{"The archive as opened", "Rename of 'one.txt'", "Rename of 'a.txt'",
                                              "Rename of 'b.txt'"}));
    EXPECT_EQ(RowOf("a.txt"), 0) << "back to just after the first rename";

    seen.clear();
    person.Then("History", choose("The archive as opened", &seen));
    Trigger(Edit().History1);
    ASSERT_TRUE(person.WaitUntilDone());
    // Steps after the chosen one stay listed, marked "(taken back)", so they can still be chosen
    // to go forward.
    EXPECT_EQ(seen, (std::vector<std::string>{"The archive as opened", "Rename of 'one.txt'",
                                              "Rename of 'a.txt' (taken back)", "Rename of 'b.txt' (taken back)"}));
    EXPECT_EQ(RowOf("one.txt"), 0);
    EXPECT_EQ(Title(), kTitle);

    seen.clear();
    person.Then("History", choose("Rename of 'b.txt' (taken back)", &seen));
    Trigger(Edit().History1);
    ASSERT_TRUE(person.WaitUntilDone());
    EXPECT_EQ(RowOf("c.txt"), 0) << "forth to the last change";
}

TEST_F(EditTest, TheRowMenuOffersTheEditMenusChangesForTheRowClicked)
{
    SelectNamed("two.txt");
    QMenu* menu = Browser().RowMenu();
    const QRect row = Ui().ListView1()->visualRect(Ui().Model().index(RowOf("two.txt"), 0));
    // A mouse context-menu event at the row centre, with its local and global positions, as a
    // right click sends.
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(),
                            Ui().ListView1()->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(Ui().ListView1()->viewport(), &click);
    ASSERT_TRUE(menu->isVisible());
    for (QAction* action : {Edit().Rename1, Edit().Delete1, Edit().Replaceentry1}) {
        EXPECT_TRUE(menu->actions().contains(action)) << action->text().toStdString();
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(menu->actions().contains(Edit().Importpicture1));
    EXPECT_FALSE(Edit().Importpicture1->isEnabled()) << "a text entry takes no picture";
    menu->close();

    // The menu is closed first, so the action is triggered directly, as a menu choice would
    // trigger it.
    Edit().Rename1->trigger();  // as chosen in the menu
    ASSERT_NE(NameEditor(), nullptr);
    NameEditor()->setText(QStringLiteral("2.txt"));
    QTest::keyClick(NameEditor(), Qt::Key_Return);
    Settle();
    Settle();
    EXPECT_EQ(RowOf("two.txt"), -1);
    EXPECT_GE(RowOf("2.txt"), 0);
}

TEST_F(EditTest, ReplaceShowsTheNewSizeAndSaveAsLeavesTheOriginal)
{
    SelectNamed("two.txt");
    dialogs.openAnswers.push_back(WriteSource("longer.txt", "a good deal longer"));
    Trigger(Edit().Replaceentry1);
    const int row = RowOf("two.txt");
    EXPECT_TRUE(Italic(row));
    // "a good deal longer" is 18 bytes.
    EXPECT_EQ(Cell(row, 2), "18");
    EXPECT_EQ(Title(), kMarkedTitle);

    const std::string original = ReadFile(archive_);
    const std::string copy = dir_.Path() / "copy.xarc";
    // The copy is written to a new path; the original file must stay untouched.
    dialogs.saveAnswers.push_back(app::SaveChoice{copy, 0});
    Trigger(Edit().Savearchiveas1);
    // The save dialog proposes the archive's current path.
    EXPECT_EQ(dialogs.saveProposals.back(), archive_);
    EXPECT_EQ(ReadFile(archive_), original);
    EXPECT_EQ(OnDisk(copy)[1], (std::pair<std::string, std::string>{"two.txt", "a good deal longer"}));
    // After Save As, the window has the copy open, with no change pending and the same row
    // current.
    EXPECT_EQ(Ui().OpenDialog1FileName(), copy);
    EXPECT_EQ(Title(), kTitle);
    EXPECT_EQ(CurrentName(), "two.txt");
}

TEST_F(EditTest, RenameInPlaceRefusesNamesExtractionWouldRefuse)
{
    SelectNamed("one.txt");
    // Esc in the editor drops the edit, not the brightness.
    Ui().ListView1()->setFocus();
    QTest::keyClick(Ui().ListView1(), Qt::Key_F2);
    ASSERT_NE(NameEditor(), nullptr);
    NameEditor()->setText(QStringLiteral("dropped.txt"));
    QTest::keyClick(NameEditor(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(NameEditor(), nullptr);
    EXPECT_EQ(RowOf("one.txt"), 0);
    EXPECT_EQ(Title(), kTitle);

    // The names try a parent step, an empty path part between two backslashes, and an absolute
    // path. Each must give a beep and then a message, and leave the row and title as they were.
    for (const char* unsafe : {"..\\evil.txt", "docs\\\\gap.txt", "/abs.txt"}) {
        events.events.clear();
        RenameTo(unsafe);
        ASSERT_EQ(events.events.size(), 2u) << unsafe;
        EXPECT_EQ(events.events[0], "beep");
        EXPECT_NE(events.events[1].find("extraction would refuse it"), std::string::npos) << events.events[1];
        EXPECT_EQ(RowOf("one.txt"), 0);
        EXPECT_EQ(Title(), kTitle);
    }
    // A name another entry has is refused too.
    events.events.clear();
    RenameTo("two.txt");
    // A duplicate name is refused with a message naming it.
    EXPECT_EQ(events.events.back(), "message: The archive already holds an entry named \"two.txt\"");

    RenameTo("docs/first.txt");
    EXPECT_EQ(RowOf("one.txt"), -1);
    const int renamed = RowOf("docs\\first.txt");
    ASSERT_GE(renamed, 0);
    EXPECT_TRUE(Italic(renamed));
    EXPECT_EQ(CurrentName(), "docs\\first.txt");
    EXPECT_EQ(Title(), kMarkedTitle);
    // The folder pane knows the new folder.
    EXPECT_EQ(Browser().Folders().rowCount(Browser().Folders().RootIndex()), 2);

    Trigger(Edit().Savearchive1);
    EXPECT_EQ(OnDisk(archive_)[0], (std::pair<std::string, std::string>{"docs\\first.txt", "first"}));
}

TEST_F(EditTest, DeleteAsksFirstAndDelGoesToTheListOnly)
{
    SelectNamed("two.txt");
    // The confirmation is answered no, so the rows and title stay as they were.
    events.answers = {false};
    Ui().ListView1()->setFocus();
    QTest::keyClick(Ui().ListView1(), Qt::Key_Delete);
    Settle();
    EXPECT_EQ(events.events.back(), "confirm: Confirm: Delete 'two.txt' from the archive?");
    EXPECT_EQ(Ui().Model().rowCount(), 3);
    EXPECT_EQ(Title(), kTitle);

    // In the filter box Del edits the text.
    Browser().FilterBox()->setText(QStringLiteral("tx"));
    Browser().FilterBox()->setFocus();
    // With the cursor at the start, Del removes the "t" of "tx". No confirmation is added, which
    // shows Del in the box does not reach the delete action.
    Browser().FilterBox()->setCursorPosition(0);
    const std::size_t asked = events.events.size();
    QTest::keyClick(Browser().FilterBox(), Qt::Key_Delete);
    Settle();
    EXPECT_EQ(Browser().FilterBox()->text().toStdString(), "x");
    EXPECT_EQ(events.events.size(), asked);
    // The filter is cleared so all three rows are listed again for the multi-select.
    Browser().FilterBox()->clear();
    Settle();

    SelectRows({RowOf("one.txt"), RowOf("two.txt")});
    events.answers = {true};
    Trigger(Edit().Delete1);
    // With two rows selected, the question gives a count instead of a name.
    EXPECT_EQ(events.events.back(), "confirm: Confirm: Delete the 2 selected entries from the archive?");
    // Listed, struck through, until the save.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"one.txt", "two.txt", "textures\\wall.txt"}));
    EXPECT_TRUE(Struck(RowOf("one.txt")));
    EXPECT_TRUE(Struck(RowOf("two.txt")));
    EXPECT_FALSE(Struck(RowOf("textures\\wall.txt")));
    EXPECT_EQ(Title(), kMarkedTitle);
    // A deleted entry waits for the save or Undo: it cannot be renamed or
    // replaced, and its preview is what the archive holds.
    SelectNamed("one.txt");
    EXPECT_FALSE(Edit().Rename1->isEnabled());
    EXPECT_FALSE(Edit().Replaceentry1->isEnabled());
    // Opening a deleted entry in an outside program is also disabled.
    EXPECT_FALSE(Ui().External().Openwithdefault1->isEnabled());
    EXPECT_EQ(ShownText(), "first");

    Trigger(Edit().Savearchive1);
    // Only the undeleted entry is written, and the list then shows just that one.
    EXPECT_EQ(OnDisk(archive_), (std::vector<std::pair<std::string, std::string>>{{"textures\\wall.txt", "bricks"}}));
    EXPECT_EQ(RowNames(), std::vector<std::string>{"textures\\wall.txt"});
}

TEST_F(EditTest, AnImportedPictureShowsItsPixelsBeforeTheSaveMarkedNotSaved)
{
    // Every row of the 8 by 6 test card comes from the same colour values; the imported picture
    // uses a different colour so its pixels can be told apart.
    const std::uint8_t flat[3] = {10, 200, 30};
    archive_ =
        WriteArchive({{"pic.xmg", fixtures::EncodeXmg(fixtures::TestCard(8, 6, flat), flat)}, {"notes.txt", "text"}},
                     "pictures.xarc");
    Open(archive_);
    SelectNamed("notes.txt");
    // The action is enabled only on the picture entry, not on the text one.
    EXPECT_FALSE(Edit().Importpicture1->isEnabled());
    SelectNamed("pic.xmg");
    EXPECT_TRUE(Edit().Importpicture1->isEnabled());

    const std::uint8_t other[3] = {250, 5, 90};
    const fixtures::RgbPicture imported = fixtures::TestCard(12, 7, other);
    const std::string png = WriteSource("new.png", "");
    WritePng(*fixtures::ToBitmap(imported), png);
    dialogs.openAnswers.push_back(png);
    Trigger(Edit().Importpicture1);
    EXPECT_TRUE(Italic(RowOf("pic.xmg")));
    const std::unique_ptr<Bitmap> expected = fixtures::ToBitmap(imported);
    // Checks that the preview has the imported size, 12 by 7, and compares every pixel with the
    // imported picture, stopping at the first difference.
    const auto showsImported = [&] {
        const Bitmap* shown = Ui().Image1()->Picture();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->Width(), 12);
        ASSERT_EQ(shown->Height(), 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(PixelAt(*shown, x, y), PixelAt(*expected, x, y)) << x << "," << y;
    };
    showsImported();
    EXPECT_TRUE(MarkedNotSaved());
    // The status facts must state the imported size as "12 × 7".
    EXPECT_NE(Ui().Facts()->text().toStdString().find("12 \u00D7 7"), std::string::npos)
        << Ui().Facts()->text().toStdString();
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());

    // Away and back by clicks: the preview is the imported picture again.
    ClickRow("notes.txt");
    // Another row's preview is not marked as unsaved, so the mark follows the selection.
    EXPECT_FALSE(MarkedNotSaved());
    ClickRow("pic.xmg");
    showsImported();
    EXPECT_TRUE(MarkedNotSaved());

    Trigger(Edit().Savearchive1);
    // After the save, the same row stays current and its preview is now the saved picture, no
    // longer marked.
    EXPECT_EQ(CurrentName(), "pic.xmg");
    showsImported();
    EXPECT_FALSE(MarkedNotSaved());
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());
}

// A replaced entry shows its new bytes wherever the selection comes from,
// in the text and the hex view, and its old ones again once Undo takes the
// change back.
TEST_F(EditTest, AReplacedEntryPreviewsItsNewBytesUntilUndoTakesThemBack)
{
    SelectNamed("one.txt");
    dialogs.openAnswers.push_back(WriteSource("new.txt", "the replacement"));
    Trigger(Edit().Replaceentry1);
    EXPECT_EQ(ShownText(), "the replacement");
    EXPECT_TRUE(MarkedNotSaved());

    // Selecting another row and coming back, by click and then by SelectNamed, must show the
    // replacement both times.
    ClickRow("two.txt");
    EXPECT_EQ(ShownText(), "second!");
    EXPECT_FALSE(MarkedNotSaved());
    ClickRow("one.txt");
    EXPECT_EQ(ShownText(), "the replacement");
    SelectNamed("two.txt");
    SelectNamed("one.txt");
    EXPECT_EQ(ShownText(), "the replacement");

    // The hex view must show the replacement's bytes too, still marked as unsaved.
    Ui().HexView1()->setChecked(true);
    Settle();
    ASSERT_TRUE(Ui().BytesView()->ShowsHex());
    const std::string lines =
        QAccessible::queryAccessibleInterface(Ui().BytesView()->Hex())->text(QAccessible::Value).toStdString();
    EXPECT_NE(lines.find("74 68 65 20 72 65 70"), std::string::npos) << lines;  // "the rep"
    EXPECT_TRUE(MarkedNotSaved());
    Ui().HexView1()->setChecked(false);
    Settle();

    // Undo restores the archive's bytes for the current row, and redo brings the replacement back.
    QTest::keyClick(Ui().ListView1(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(CurrentName(), "one.txt");
    EXPECT_EQ(ShownText(), "first");
    EXPECT_FALSE(MarkedNotSaved());
    QTest::keyClick(Ui().ListView1(), Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(ShownText(), "the replacement");
    EXPECT_TRUE(MarkedNotSaved());

    // The file it came from is gone before the save: the preview says why
    // it shows nothing.
    std::filesystem::remove(dir_.Path() / "sources" / "new.txt");
    ClickRow("two.txt");
    ClickRow("one.txt");
    EXPECT_EQ(ShownText(), "");
    EXPECT_TRUE(Ui().Label3()->isVisible());
    EXPECT_NE(Caption(Ui().Label3()).find("new.txt"), std::string::npos) << Caption(Ui().Label3());
}

// A picture put into a texture image whose palette another image shares
// asks first, with the palette chosen again for both unless the person
// unticks that; one with a palette of its own asks nothing.
TEST_F(EditTest, ImportingIntoAnImageOfASharedPaletteAsksWhetherToChooseItAgain)
{
    const std::uint8_t flat[3] = {10, 200, 30};
    const std::string png = WriteSource("new.png", "");
    WritePng(*fixtures::ToBitmap(fixtures::TestCard(12, 10, flat)), png);
    const std::string requantise = "Re-quantise the shared palette for all images that use it";
    // Each case gives whether image two shares image one's palette, the dialog answer (empty when
    // no question is expected), whether the import happens, and whether image two's mips change.
    struct Case {
        const char* name;
        bool shared;
        std::function<void(QWidget*)> answer;  // none when nothing is asked
        bool imported;
        bool secondRedrawn;
    };
    // Only the case that leaves the box ticked redraws image two; unticking keeps its mips,
    // cancelling imports nothing, and an own palette asks nothing.
    const Case cases[] = {
        {"left ticked", true, [](QWidget* box) { Click(box, "OK"); }, true, true},
        {"unticked", true,
         [&](QWidget* box) {
             Tick(box, requantise);
             Click(box, "OK");
         },
         true, false},
        {"cancelled", true, [](QWidget* box) { Click(box, "Cancel"); }, false, false},
        {"a palette of its own", false, nullptr, true, false},
    };
    // Each case writes and opens a fresh archive, so no case sees changes left by an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TmFileSpec texture;
        // Layout: palette, image one, then a second palette only when not shared, then image two.
        // Chunk 1 is image one in both layouts.
        texture.chunks = {fixtures::ColourCubePalette(),
                          fixtures::EncodeTmImage("one", fixtures::TestCard(8, 8, flat))};
        if (!c.shared)
            texture.chunks.push_back(fixtures::ColourCubePalette());
        texture.chunks.push_back(fixtures::EncodeTmImage("two", fixtures::TestCard(8, 8, flat)));
        const std::string before = fixtures::BuildTm(texture);
        archive_ = WriteArchive({{"pair.tm", before}}, "pair.xarc");
        Open(archive_);
        SelectNamed("pair.tm");
        // Selects image 1, the image the question below names.
        Ui().Edit2()->setValue(1);

        Person person(20);
        if (c.answer)
            person.Then("Import picture", [&](QWidget* box) {
                EXPECT_EQ(TextOf(box), "Image 1 of 'pair.tm' shares its palette with other images.");
                auto* tick = box->findChild<QCheckBox*>();
                ASSERT_NE(tick, nullptr);
                EXPECT_TRUE(tick->isChecked()) << "choosing the palette again is what one expects";
                c.answer(box);
            });
        dialogs.openAnswers.push_back(png);
        Trigger(Edit().Importpicture1);
        ASSERT_TRUE(person.WaitUntilDone());
        EXPECT_EQ(Italic(RowOf("pair.tm")), c.imported);
        // A cancelled import leaves nothing to save, so that case stops here.
        if (!c.imported)
            continue;

        Trigger(Edit().Savearchive1);
        const auto saved = OnDisk(archive_);
        ASSERT_EQ(saved.size(), 1u);
        TTMFile was, now;
        ReadTM(AsBytes(before), was, PresentAfterCall{});
        ReadTM(AsBytes(saved.front().second), now, PresentAfterCall{});
        // The import must not add or remove chunks. Image one takes the imported 12-pixel width,
        // and the last chunk, image two, changes its mips only when the shared palette was chosen
        // again.
        ASSERT_EQ(now.Chunks.size(), was.Chunks.size());
        EXPECT_EQ(now.Chunks[1].Body.Width, 12);
        EXPECT_EQ(now.Chunks.back().Body.Mips != was.Chunks.back().Body.Mips, c.secondRedrawn);
    }
}

TEST_F(EditTest, ClosingOrOpeningAnotherArchiveAsksAboutUnsavedChanges)
{
    SelectNamed("one.txt");
    events.answers = {true};
    Trigger(Edit().Delete1);

    // Cancel at the unsaved-changes question keeps the window open and the change pending.
    events.yesNoCancelAnswers = {YesNoCancel::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(events.events.back(),
              "confirm: Confirm: The archive 'a.xarc' has changes that are not saved. Save them?");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Title(), kMarkedTitle);

    // Opening another archive asks too; Yes saves first.
    const std::string other = WriteArchive({{"x.txt", "x"}}, "other.xarc");
    // Yes saves before the other archive opens, so the first archive now holds two entries, one
    // fewer than the three it started with.
    events.yesNoCancelAnswers = {YesNoCancel::Yes};
    Open(other);
    EXPECT_EQ(Ui().OpenDialog1FileName(), other);
    EXPECT_EQ(OnDisk(archive_).size(), 2u);
    EXPECT_EQ(Title(), kTitle);

    // No drops the changes and closes.
    SelectNamed("x.txt");
    Trigger(Edit().Delete1);
    const std::string otherBytes = ReadFile(other);
    // No closes without saving, so the other archive's bytes stay as they were.
    events.yesNoCancelAnswers = {YesNoCancel::No};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ReadFile(other), otherBytes);
}

TEST_F(EditTest, AStopSignalClosesWithoutAskingAndLeavesTheArchiveAsItWas)
{
    const std::string before = ReadFile(archive_);
    SelectNamed("one.txt");
    events.answers = {true};
    Trigger(Edit().Delete1);
    ASSERT_EQ(Title(), kMarkedTitle);
    events.events.clear();
    // The closing object is set up before the signal is raised, so SIGTERM is taken by it.
    const app::CloseOnSessionEnd closing(form.get());
    std::raise(SIGTERM);
    // Up to 100 rounds of event processing, each for at most 10 ms, give the queued close time to
    // run.
    for (int i = 0; i < 100 && form->isVisible(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(form->isVisible());
    // The streamed message is built only when the expectation fails, so front() is read only from
    // a non-empty list.
    EXPECT_TRUE(events.events.empty()) << events.events.front();
    EXPECT_EQ(ReadFile(archive_), before);
}

TEST_F(EditTest, FilesDroppedOnTheListGoUnderTheChosenFolderAndArchivesStillOpen)
{
    // The first folder under the root is textures, as the next check confirms.
    const QModelIndex textures = Browser().Folders().index(0, 0, Browser().Folders().RootIndex());
    Browser().FolderPane()->setCurrentIndex(textures);
    Settle();
    EXPECT_EQ(Browser().CurrentFolderPath(), "textures");

    Drop({WriteSource("stone.png", "not really a picture")}, Ui().ListView1()->viewport());
    // With the folder chosen, the list shows only its entries, and the dropped file is named under
    // that folder.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"textures\\wall.txt", "textures\\stone.png"}));
    EXPECT_TRUE(Italic(RowOf("textures\\stone.png")));
    EXPECT_EQ(Browser().CurrentFolderPath(), "textures");  // the folder stays chosen
    EXPECT_EQ(Title(), kMarkedTitle);

    // A name extraction would refuse cannot come in by a drop either.
    events.events.clear();
    // A name holding a control byte is refused with the same message as in the rename test.
    Drop({WriteSource("bad\x01name.txt", "x")}, Ui().ListView1()->viewport());
    ASSERT_FALSE(events.events.empty());
    EXPECT_NE(events.events.back().find("extraction would refuse it"), std::string::npos);

    // An archive dropped anywhere opens, after the question about the changes.
    const std::string other = WriteArchive({{"x.txt", "x"}}, "other.xarc");
    // No drops the pending changes before the dropped archive opens.
    events.yesNoCancelAnswers = {YesNoCancel::No};
    Drop({other}, Ui().ListView1()->viewport());
    EXPECT_EQ(Ui().OpenDialog1FileName(), other);
    EXPECT_EQ(RowNames(), std::vector<std::string>{"x.txt"});
    EXPECT_EQ(Title(), kTitle);
    // The first archive keeps its three entries, since the dropped file was never saved.
    EXPECT_EQ(OnDisk(archive_).size(), 3u);  // the dropped file was never saved
}

TEST_F(EditTest, ASaveThatFailsLeavesTheArchiveAsItWas)
{
    const std::string source = WriteSource("gone.bin", "soon gone");
    dialogs.openManyAnswers.push_back({source});
    Trigger(Edit().Addfiles1);
    // The source is removed after it was added but before the save, so the save has to read a file
    // that is gone.
    std::filesystem::remove(source);
    const TreeSnapshot before = SnapshotTree(dir_.Path());

    events.events.clear();
    Trigger(Edit().Savearchive1);
    ASSERT_FALSE(events.events.empty());
    EXPECT_NE(events.events.back().find("gone.bin"), std::string::npos) << events.events.back();
    // The snapshot of the whole directory shows that neither the archive nor any other file
    // changed. The title and the italic row show the change is still pending.
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);  // the archive byte for byte, no temporary file
    EXPECT_EQ(Title(), kMarkedTitle);
    EXPECT_TRUE(Italic(RowOf("gone.bin")));
}

}  // namespace
}  // namespace morvek::testing
