// Entries changed in other programs: the entry goes out as a private file
// (a picture as PNG), the other program's saves come back as changes waiting
// to be saved, and the files go with the archive. The desktop's handler is
// caught (QDesktopServices::setUrlHandler); "Edit picture in ..." runs a
// small script as the other program.

#include <QDesktopServices>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "Person.h"
#include "RealDialogs.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "fixtures/RgbPicture.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xarc/XArc.h"
#include "imaging/PictureReaders.h"
#include "imaging/PictureWriters.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtUserEvents.h"
#include "support/PixelAt.h"
#include "support/TreeSnapshot.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

// The title with a leading asterisk, which the tests wait for as the sign that changes wait to be
// saved.
constexpr const char* kMarkedTitle = "*Morvek extractor";
constexpr std::uint8_t kFlat[3] = {10, 200, 30};
// kFlat is the colour of the archive's picture and kOther the colour of the edited one, so the two
// cannot be mistaken for each other.
constexpr std::uint8_t kOther[3] = {250, 5, 90};

// What every test here shares: the temporary folder of the program is one
// of the test's own, and the desktop's handler is caught.
class ExternalFixture {
protected:
    // Creates the folder, points TMPDIR at it and sends every file URL the program asks the
    // desktop to open to catcher_'s Open slot; StopCatching must come later to undo both.
    void CatchOpens(const fs::path& temporary)
    {
        fs::create_directories(temporary);
        const char* before = std::getenv("TMPDIR");
        // The earlier value is kept, or nullopt when TMPDIR was unset, so that StopCatching can
        // put it back or remove it.
        tmpBefore_ = before ? std::optional<std::string>(before) : std::nullopt;
        setenv("TMPDIR", temporary.c_str(), 1);
        // QDesktopServices::openUrl for a file URL now calls catcher_'s Open slot and starts no
        // program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher_, "Open");
    }
    void StopCatching()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (tmpBefore_)
            setenv("TMPDIR", tmpBefore_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // The file the window last asked the desktop to open.
    std::string LastOpened() const
    {
        // An empty string when nothing has been opened yet.
        return catcher_.opened.isEmpty() ? std::string() : catcher_.opened.back().toLocalFile().toStdString();
    }

    // Another program saving the way many do: a new file renamed over the old.
    static void SaveByRename(const std::string& path, const std::string& bytes)
    {
        // The ".part" sibling is written in full first, so the rename puts a complete new file at
        // the path.
        const std::string written = path + ".part";
        WriteFile(written, bytes);
        fs::rename(written, path);
    }

    // Runs the event loop until `done` holds or five seconds have passed.
    template <typename Done> static bool WaitFor(Done done)
    {
        QElapsedTimer waited;
        waited.start();
        // Each round handles events for up to 20 ms; done is checked again at the end, so the
        // result reflects the state at the moment the wait stops.
        while (!done() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    UrlCatcher catcher_;
    std::optional<std::string> tmpBefore_;
};

std::string PictureEntry()
{
    // An 8 by 6 test card in kFlat, encoded as the archive's picture format.
    return fixtures::EncodeXmg(fixtures::TestCard(8, 6, kFlat), kFlat);
}

std::string PngOf(const fixtures::RgbPicture& picture, const fs::path& path)
{
    // Writes the picture as a PNG at path and returns that file's bytes.
    WritePng(*fixtures::ToBitmap(picture), path.string());
    return ReadFile(path.string());
}

class ExternalEditTest : public WindowTest, public ExternalFixture {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The catching starts before the window opens anything, so every file the window sends out
        // lands in the test's own folder.
        CatchOpens(Temporary());
        form->resize(900, 700);
        form->show();
        // Clicks below go to the list's viewport, which must be on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        archive_ = WriteArchive(
            {{"one.txt", "first"}, {"texts\\two.txt", "second"}, {"pic.xmg", PictureEntry()}, {"notes.txt", "notes"}});
        Open(archive_);
    }
    void TearDown() override
    {
        // The window is destroyed first, while TMPDIR and the caught handler still point at the
        // test's own folder; only then are they put back.
        form.reset();
        StopCatching();
        WindowTest::TearDown();
    }

    fs::path Temporary() const { return dir_.Path() / "tmp"; }

    int RowOf(const std::string& name) const
    {
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            if (RowName(row) == name)
                return row;
        // A missing name records a failure and returns row 0, so the test goes on and reports what
        // follows.
        ADD_FAILURE() << name << " is not listed";
        return 0;
    }

    // A click on the entry's row, as a person chooses it.
    void Click(const std::string& name)
    {
        QTableView* list = Ui().ListView1();
        const QModelIndex cell = Ui().Model().index(RowOf(name), 0);
        // Scrolling first puts the row in view, so that its visual rectangle lies inside the
        // viewport.
        list->scrollTo(cell);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cell).center());
        Settle();
    }

    // The row menu's command, as offered for the clicked row.
    void FromRowMenu(QAction* action)
    {
        // The menu fills in what it offers and which commands are on only when it is about to
        // show, so that signal is raised by hand.
        UpdateRowMenu();
        ASSERT_TRUE(Ui().Browser().RowMenu()->actions().contains(action));
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        Settle();
    }
    void UpdateRowMenu() { Q_EMIT Ui().Browser().RowMenu()->aboutToShow(); }

    std::string Title() const { return form->windowTitle().toStdString(); }
    // What the status bar says came back from other programs.
    std::string Note() const
    {
        const auto* note = form->findChild<QLabel*>(QStringLiteral("ExternalEditStatus"));
        // A missing or hidden label reads as "<not shown>", so each check compares a single
        // string.
        return note && note->isVisible() ? note->text().toStdString() : "<not shown>";
    }
    std::string UndoText() const { return Plain(Ui().Edit().Undo1->text()); }
    std::size_t Steps() const { return Ui().Edits().DoneSteps().size(); }

    std::string SavedBytes(const std::string& name) const
    {
        // The catalogue is read again from the saved archive, and the entry is found by name and
        // cut out by its Start and Size.
        const Result<TXArc> catalogue = LoadCatalogue(archive_).catalogue;
        EXPECT_TRUE(catalogue) << catalogue.Reason();
        const std::string bytes = ReadFile(archive_);
        for (std::size_t i = 0; catalogue && i < catalogue->Entries.size(); ++i)
            if (catalogue->FileName(i) == name)
                return bytes.substr(static_cast<std::size_t>(catalogue->Entries[i].Start),
                                    static_cast<std::size_t>(catalogue->Entries[i].Size));
        ADD_FAILURE() << name << " is not saved";
        return {};
    }

    std::string archive_;
};

TEST_F(ExternalEditTest, AnEntryOpensAsAPrivateFileWhoseSavesBecomeChangesToSave)
{
    Click("one.txt");
    FromRowMenu(Ui().External().Openwithdefault1);
    ASSERT_EQ(catcher_.opened.size(), 1);
    const std::string file = LastOpened();
    EXPECT_EQ(fs::path(file).filename(), "one.txt");
    EXPECT_EQ(ReadFile(file), "first");
    // Nobody but this user can look into the folder.
    const fs::path top = fs::relative(file, Temporary()).begin()->string();
    struct stat info {};
    ASSERT_EQ(::stat((Temporary() / top).c_str(), &info), 0);
    // Only the permission bits are kept; 0700 lets the owner alone read, write and enter.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(Title(), kMarkedTitle) << "nothing changed yet";
    EXPECT_EQ(Note(), "<not shown>");

    SaveByRename(file, "changed by rename");
    ASSERT_TRUE(WaitFor([&] { return Title() == kMarkedTitle; }));
    EXPECT_EQ(UndoText(), "Undo edit of 'one.txt' in another program");
    EXPECT_EQ(Note(), "'one.txt' was changed in another program; save the archive to keep it");
    // The save by rename is a single undo step.
    EXPECT_EQ(Steps(), 1u);

    // The watch stays on the file that was renamed into place.
    WriteFile(file, "changed in place");
    // A write in place to the renamed-in file must still be seen, as a second step.
    ASSERT_TRUE(WaitFor([&] { return Steps() == 2; }));
    // Each save is a step of its own, with the bytes of that save.
    Ui().Edit().Undo1->trigger();
    Ui().Edit().Savearchive1->trigger();
    Settle();
    EXPECT_EQ(SavedBytes("one.txt"), "changed by rename");
    EXPECT_EQ(SavedBytes("notes.txt"), "notes");

    // Saving opened the archive again; the entry is found by its name.
    WriteFile(file, "after saving");
    ASSERT_TRUE(WaitFor([&] { return Title() == kMarkedTitle; }));
    Ui().Edit().Savearchive1->trigger();
    Settle();
    EXPECT_EQ(SavedBytes("one.txt"), "after saving");
    // No message or question was recorded during the whole test.
    EXPECT_TRUE(events.events.empty()) << events.events.front();
}

TEST_F(ExternalEditTest, APictureGoesOutAsThePngOfWhatThePreviewShowsAndComesBackAsAPicture)
{
    Click("notes.txt");
    UpdateRowMenu();
    // The picture command is off for a text entry, while opening with the default program stays
    // on.
    EXPECT_FALSE(Ui().External().Editpicturein1->isEnabled()) << "a text entry is no picture";
    EXPECT_TRUE(Ui().External().Openwithdefault1->isEnabled());
    Click("pic.xmg");
    FromRowMenu(Ui().External().Openwithdefault1);
    const std::string file = LastOpened();
    EXPECT_EQ(fs::path(file).filename(), "pic.png");
    const Result<std::unique_ptr<Bitmap>> png = ReadPicture(file);
    ASSERT_TRUE(png) << png.Reason();
    const Bitmap* shown = Ui().Image1()->Picture();
    ASSERT_NE(shown, nullptr);
    // The exported PNG must match the preview exactly, size first and then every pixel.
    ASSERT_EQ((*png)->Width(), shown->Width());
    ASSERT_EQ((*png)->Height(), shown->Height());
    for (int y = 0; y < shown->Height(); ++y)
        for (int x = 0; x < shown->Width(); ++x)
            ASSERT_EQ(PixelAt(**png, x, y), PixelAt(*shown, x, y)) << x << "," << y;

    // 12 by 7 in kOther differs from the 8 by 6 original in size and colour.
    const fixtures::RgbPicture edited = fixtures::TestCard(12, 7, kOther);
    SaveByRename(file, PngOf(edited, dir_.Path() / "edited.png"));
    ASSERT_TRUE(WaitFor([&] { return Title() == kMarkedTitle; }));
    EXPECT_EQ(UndoText(), "Undo edit of 'pic.xmg' in another program");
    Ui().Edit().Savearchive1->trigger();
    Settle();
    // Clicking the row again shows the entry as read from the saved archive.
    Click("pic.xmg");
    shown = Ui().Image1()->Picture();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->Width(), 12);
    ASSERT_EQ(shown->Height(), 7);
    const std::unique_ptr<Bitmap> expected = fixtures::ToBitmap(edited);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(PixelAt(*shown, x, y), PixelAt(*expected, x, y)) << x << "," << y;
}

TEST_F(ExternalEditTest, ASaveGoesToTheEntryAsItIsNowOrIsToldGoneWithoutADialog)
{
    Click("texts\\two.txt");
    FromRowMenu(Ui().External().Openwithdefault1);
    const std::string file = LastOpened();
    EXPECT_EQ(fs::path(file).filename(), "two.txt");

    Click("texts\\two.txt");
    Ui().ListView1()->setFocus();
    // F2 starts the list's editor on the current row; the new name is typed and confirmed with
    // Return.
    QTest::keyClick(Ui().ListView1(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(Ui().ListView1()->indexWidget(Ui().ListView1()->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("texts\\deux.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    Settle();
    // On failure, the message shows what the row is called now.
    ASSERT_EQ(Steps(), 1u) << RowName(RowOf("texts\\two.txt"));

    // The save must reach the entry under its new name, as a second step.
    WriteFile(file, "to the renamed entry");
    ASSERT_TRUE(WaitFor([&] { return Steps() == 2; }));
    EXPECT_EQ(UndoText(), "Undo edit of 'texts\\deux.txt' in another program");

    Click("texts\\deux.txt");
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    ASSERT_EQ(Steps(), 3u);
    // Cleared, so the check below sees only what this save of the file causes.
    events.events.clear();
    WriteFile(file, "nowhere to go");
    ASSERT_TRUE(WaitFor([&] { return Note().find("no longer") != std::string::npos; }));
    EXPECT_EQ(Note(), "'texts\\deux.txt' was changed in another program, but it is no longer in the archive");
    // A save for an entry that is gone adds no step and shows no dialog, only the note.
    EXPECT_EQ(Steps(), 3u);
    EXPECT_TRUE(events.events.empty()) << events.events.front();

    // Taken back, the entry is there again for the next save.
    Ui().Edit().Undo1->trigger();
    Settle();
    WriteFile(file, "back again");
    ASSERT_TRUE(WaitFor([&] { return Steps() == 3 && UndoText().find("edit of") != std::string::npos; }));
    Ui().Edit().Savearchive1->trigger();
    Settle();
    EXPECT_EQ(SavedBytes("texts\\deux.txt"), "back again");
}

TEST_F(ExternalEditTest, OpeningAnotherArchiveAsksFirstAndRemovesTheFiles)
{
    Click("one.txt");
    FromRowMenu(Ui().External().Openwithdefault1);
    Click("pic.xmg");
    FromRowMenu(Ui().External().Openwithdefault1);
    // one.txt and pic.xmg are now out in the temporary folder.
    ASSERT_EQ(catcher_.opened.size(), 2);
    const TreeSnapshot before = SnapshotTree(Temporary());
    // An entry already out opens as the same file again.
    FromRowMenu(Ui().External().Openwithdefault1);
    ASSERT_EQ(catcher_.opened.size(), 3);
    EXPECT_EQ(catcher_.opened[2], catcher_.opened[1]);
    EXPECT_EQ(SnapshotTree(Temporary()), before);

    // The archive file does not hold a changed entry's bytes yet.
    Click("notes.txt");
    const std::string replacement = dir_ / "replacement.txt";
    WriteFile(replacement, "new notes");
    // The answer queued for the file dialog that Replace entry opens.
    dialogs.openAnswers.push_back(replacement);
    Ui().Edit().Replaceentry1->trigger();
    Settle();
    Click("notes.txt");
    FromRowMenu(Ui().External().Openwithdefault1);
    // The count stays at 3: an entry with unsaved bytes is refused with a message and is not sent
    // out.
    EXPECT_EQ(catcher_.opened.size(), 3);
    EXPECT_EQ(events.events.back(), "message: 'notes.txt' has changes that are not saved. Save the archive first.");

    const std::string other = WriteArchive({{"x.txt", "x"}}, "other.xarc");
    // Declining the question keeps the archive open and the two files in place.
    events.answers = {false};
    Open(other);
    EXPECT_EQ(events.events.back(), "confirm: Confirm: 2 entries are still open in another program; what is saved "
                                    "there from now on will not reach the archive. Go on anyway?");
    EXPECT_EQ(RowName(0), "one.txt") << "the archive stays";
    EXPECT_EQ(SnapshotTree(Temporary()), before);

    // Accepting opens the other archive and removes every file that was sent out.
    events.answers = {true};
    Open(other);
    EXPECT_EQ(RowName(0), "x.txt");
    EXPECT_TRUE(SnapshotTree(Temporary()).empty());
}

TEST_F(ExternalEditTest, AnEntryThatCannotGoOutIsToldAndLeavesNothingBehind)
{
    // broken.xmg's bytes are no picture, so its export as PNG fails.
    archive_ = WriteArchive({{"broken.xmg", "not a picture at all"}, {"one.txt", "first"}}, "damaged.xarc");
    Open(archive_);
    const TreeSnapshot before = SnapshotTree(dir_.Path());
    Click("broken.xmg");
    events.events.clear();
    FromRowMenu(Ui().External().Openwithdefault1);
    EXPECT_TRUE(catcher_.opened.isEmpty());
    ASSERT_FALSE(events.events.empty());
    // rfind with position 0 returns 0 only when the event begins with "message: ".
    EXPECT_EQ(events.events.back().rfind("message: ", 0), 0u) << events.events.back();
    EXPECT_EQ(SnapshotTree(dir_.Path()), before);

    // A temporary folder that cannot be made: its place is a file.
    WriteFile((dir_.Path() / "blocked").string(), "");
    setenv("TMPDIR", (dir_.Path() / "blocked" / "tmp").c_str(), 1);
    const TreeSnapshot blocked = SnapshotTree(dir_.Path());
    Click("one.txt");
    events.events.clear();
    FromRowMenu(Ui().External().Openwithdefault1);
    EXPECT_TRUE(catcher_.opened.isEmpty());
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back().rfind("message: The temporary folder cannot be made", 0), 0u)
        << events.events.back();
    // The failed attempt must not create anything in the test folder.
    EXPECT_EQ(SnapshotTree(dir_.Path()), blocked);
}

// The real dialogs: the program is chosen in Qt's own file dialog, and the
// question before closing is answered with the mouse.
class ExternalRealDialogsTest : public WindowTest, public ExternalFixture {
protected:
    // The window gets real_'s Qt file dialogs in place of the queued answers.
    app::FileDialogs& Dialogs() override { return real_.Files(); }

    void SetUp() override
    {
        WindowTest::SetUp();
        CatchOpens(dir_.Path() / "tmp");
        real_.ShowOver(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        archive_ = WriteArchive({{"pic.xmg", PictureEntry()}, {"notes.txt", "notes"}});
        Person person;
        // When the dialog titled Open appears, the archive's path is typed into it; the window
        // then opens that archive.
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, archive_); });
        Ui().Open1()->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
        Settle();
    }
    void TearDown() override
    {
        form.reset();
        real_.Stop();
        StopCatching();
    }

    void Select(int row)
    {
        QTableView* list = Ui().ListView1();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Ui().Model().index(row, 0)).center());
        Settle();
    }

    RealDialogs real_;
    std::string archive_;
};

TEST_F(ExternalRealDialogsTest, TheChosenProgramEditsThePictureAndClosingAsksAboutTheFilesStillOpen)
{
    // The "program": replaces the file it is given by a prepared PNG, as
    // an editor saves.
    const fixtures::RgbPicture edited = fixtures::TestCard(12, 7, kOther);
    const fs::path prepared = dir_.Path() / "prepared.png";
    PngOf(edited, prepared);
    const fs::path program = dir_.Path() / "bin" / "painter";
    fs::create_directories(program.parent_path());
    // The script copies the prepared PNG to "$1.new" and moves it over "$1", a save by rename of
    // the file it is given.
    std::string script = "#!/bin/sh\ncp '";
    script += prepared.string();
    script += "' \"$1.new\" && mv \"$1.new\" \"$1\"\n";
    WriteFile(program.string(), script);
    // owner_all includes the execute bit the script needs to run.
    fs::permissions(program, fs::perms::owner_all);

    ASSERT_EQ(RowName(0), "pic.xmg");
    Select(0);
    ASSERT_TRUE(Ui().External().Editpicturein1->isEnabled());
    {
        Person person;
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, program.string()); });
        Ui().External().Editpicturein1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    ASSERT_TRUE(WaitFor([&] { return form->windowTitle().toStdString() == kMarkedTitle; }));
    EXPECT_EQ(Plain(Ui().Edit().Undo1->text()), "Undo edit of 'pic.xmg' in another program");
    // The chosen program is remembered in the settings file under [ExternalEditor].
    EXPECT_NE(ReadFile(SettingsPath()).find("[ExternalEditor]\nProgram=" + program.string()), std::string::npos);

    Select(1);
    Ui().External().Openwithdefault1->trigger();
    Settle();
    ASSERT_EQ(catcher_.opened.size(), 1);
    EXPECT_EQ(ReadFile(LastOpened()), "notes");
    // Two entries are now out: the edited picture and notes.txt.
    EXPECT_FALSE(SnapshotTree(dir_.Path() / "tmp").empty());

    {
        Person person;
        person.Then("Confirm", [](QWidget* box) {
            EXPECT_EQ(TextOf(box), "2 entries are still open in another program; what is saved there from now on "
                                   "will not reach the archive. Go on anyway?");
            Click(box, "No");
        });
        // Answered No: close() returns false, the window stays and the files stay.
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(person.WaitUntilDone());
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(SnapshotTree(dir_.Path() / "tmp").empty());

    // The answers are given in order: yes to the files still open, then yes to saving the unsaved
    // changes.
    Person person;
    person.Then("Confirm", [](QWidget* box) { Click(box, "Yes"); });
    person.Then("Confirm", [](QWidget* box) {
        EXPECT_EQ(TextOf(box), "The archive 'a.xarc' has changes that are not saved. Save them?");
        Click(box, "Yes");
    });
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(person.WaitUntilDone());
    // Closing removed every file that was sent out.
    EXPECT_TRUE(SnapshotTree(dir_.Path() / "tmp").empty());

    // What the program saved is in the archive.
    const Result<TXArc> catalogue = LoadCatalogue(archive_).catalogue;
    ASSERT_TRUE(catalogue);
    const std::string bytes = ReadFile(archive_);
    const std::string picture = bytes.substr(static_cast<std::size_t>(catalogue->Entries[0].Start),
                                             static_cast<std::size_t>(catalogue->Entries[0].Size));
    // Entry 0, pic.xmg, no longer holds the original encoded picture.
    EXPECT_NE(picture, PictureEntry());
}

}  // namespace
}  // namespace morvek::testing
