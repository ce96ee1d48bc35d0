// What a person does every minute, done the way a person does it: rows
// chosen by clicks and, as a screen reader does, through the accessibility
// interface alone, after folder, filter and sort changes; the real folder,
// save and question dialogs read and answered with the mouse and the keys.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "Person.h"
#include "RealDialogs.h"
#include "WindowFixture.h"
#include "browser/FolderTreeModel.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "qtsupport/FileDialogs.h"
#include "qtsupport/QtUserEvents.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

// Two solid colours. The sky picture is drawn in kSky, the texture in kForest, and the replacement
// archive's picture in kForest, so its bytes differ from the sky picture's.
constexpr std::uint8_t kSky[3] = {40, 90, 220};
constexpr std::uint8_t kForest[3] = {20, 160, 40};

// Builds a tm file from two chunks: a colour-cube palette, then one image named by the first
// argument, holding a width × height test card in the forest colour.
std::string Texture(const char* image, int width, int height)
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage(image, TestCard(width, height, kForest))};
    return BuildTm(tm);
}

// forest's 32 × 24 image as "Show mipmaps" shows it, its levels below it.
const QSize kForestShown(32, 62);

// The folders and kinds of a small game archive.
std::vector<XArcFixtureEntry> GameEntries()
{
    // Listed in catalogue order, the second row is the sky picture, which the save-picture tests
    // select as row 1. The entries span the root and three folders and include two kinds of
    // picture.
    return {{"readme.txt", "read me first"},
            {"pictures\\sky.xmg", EncodeXmg(TestCard(160, 120, kSky), kSky)},
            {"textures\\forest.tm", Texture("forest", 32, 24)},
            {"text\\dialog_0001.txt", "first dialog line"},
            {"text\\dialog_0002.txt", "second dialog, a longer one"}};
}

// How a row is chosen: a click on it, or the accessibility interface's
// selection alone (no click, no key, no current index), as a screen reader
// chooses it.
enum class Chooser { Click, ScreenReader };

// Each test runs once per Chooser value. SetUp shows a 900 × 700 window and waits until it is
// exposed, since clicks go to positions taken from visualRect and need a laid-out, visible view;
// then it opens the game archive.
class PersonPathTest : public WindowTest, public ::testing::WithParamInterface<Chooser> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->resize(900, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Open(WriteArchive(GameEntries()));
    }

    // Searches the model's rows by RowName. When no row matches, it records a non-fatal failure
    // and returns -1, so the test goes on.
    int RowOf(const std::string& name) const
    {
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            if (RowName(row) == name)
                return row;
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }

    void Choose(const std::string& name)
    {
        const int row = RowOf(name);
        // The row is scrolled into view first, because the centre of an off-screen row's
        // visualRect would fall outside the viewport.
        if (GetParam() == Chooser::Click) {
            QTableView* list = Ui().ListView1();
            list->scrollTo(Ui().Model().index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(Ui().Model().index(row, 0)).center());
        } else {
            // Every row already selected through the table interface is unselected, then only the
            // wanted row is selected. No mouse, key or current index is involved.
            QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Ui().ListView1());
            ASSERT_NE(table, nullptr);
            QAccessibleTableInterface* rows = table->tableInterface();
            ASSERT_NE(rows, nullptr);
            for (int selected : rows->selectedRows())
                rows->unselectRow(selected);
            rows->selectRow(row);
        }
        // Settle lets the window react before the caller checks the preview or the panels.
        Settle();
    }

    // Only the folder tree's top-level folders under its root are searched. The matching one is
    // clicked in the folder pane at its centre.
    void ChooseFolder(const char* name)
    {
        app::FolderTreeModel& folders = Browser().Folders();
        const QModelIndex root = folders.RootIndex();
        for (int row = 0; row < folders.rowCount(root); ++row)
            if (folders.index(row, 0, root).data().toString() == QLatin1String(name)) {
                QTreeView* pane = Browser().FolderPane();
                QTest::mouseClick(pane->viewport(), Qt::LeftButton, {},
                                  pane->visualRect(folders.index(row, 0, root)).center());
                Settle();
                return;
            }
        ADD_FAILURE() << "no folder " << name;
    }

    // The box is cleared, then the text is typed key by key with QTest, so the window sees typed
    // input rather than a set text.
    void Filter(const char* text)
    {
        QLineEdit* box = Browser().FilterBox();
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(text));
        Settle();
    }

    app::EntryBrowser& Browser() const { return Ui().Browser(); }
    QSize ShownPicture() const
    {
        // With no picture the size is an empty QSize, which is unequal to any real picture size.
        const Bitmap* picture = Ui().Image1()->Picture();
        return picture ? QSize(picture->Width(), picture->Height()) : QSize();
    }
    std::string ShownText() const
    {
        // Text counts only while the bytes view is visible. A hidden view yields an empty string,
        // so a stale text cannot pass.
        return Ui().BytesView()->isVisible() ? Ui().BytesView()->Text()->toPlainText().toStdString() : "";
    }
    // The preview shows this entry of GameEntries().
    void ExpectPreviewOf(const std::string& name) const
    {
        // The two pictures are checked by their shown size, every other entry by the text view
        // matching its data. A name that is not in GameEntries checks nothing.
        if (name == "pictures\\sky.xmg")
            EXPECT_EQ(ShownPicture(), QSize(160, 120));
        else if (name == "textures\\forest.tm")
            EXPECT_EQ(ShownPicture(), kForestShown);
        else
            for (const XArcFixtureEntry& entry : GameEntries()) {
                if (entry.name == name) {
                    EXPECT_EQ(ShownText(), entry.data) << name;
                }
            }
    }
    // What "Save picture ..." offers as the file's name.
    std::string ProposedSaveName()
    {
        // A nullopt answer is queued for the fixture's scripted save dialog before the action
        // fires, so nothing is written. The last recorded proposal is returned, or an empty string
        // when none was recorded.
        dialogs.saveAnswers.push_back(std::nullopt);
        Ui().Savepicture1()->trigger();
        return dialogs.saveProposals.empty() ? "" : dialogs.saveProposals.back();
    }
};

TEST_P(PersonPathTest, AfterAFolderChangeThePreviewIsTheChosenRowsEntry)
{
    // Choosing a folder first narrows the list, so the row chosen next is found among that
    // folder's entries.
    ChooseFolder("pictures");
    Choose("pictures\\sky.xmg");
    EXPECT_EQ(ShownPicture(), QSize(160, 120));
    EXPECT_FALSE(Ui().Edit2()->isVisible()) << "a picture has no image number";
    ChooseFolder("textures");
    // After the folder change no row is selected. The status panel shows "Line:0", and import is
    // disabled until a row is chosen.
    EXPECT_EQ(Panel(0), "Line:0");  // nothing selected is left in this folder
    EXPECT_FALSE(Ui().Edit().Importpicture1->isEnabled()) << "no entry is chosen to import into";
    Choose("textures\\forest.tm");
    EXPECT_EQ(Panel(0), "Line:1");
    EXPECT_FALSE(Ui().Edit2()->isVisible()) << "one image needs no number";
    // The number Import picture takes is the texture's own image.
    EXPECT_EQ(Ui().Edit2()->value(), 1);
    EXPECT_EQ(Ui().Edit2()->maximum(), 1);
    EXPECT_TRUE(Ui().Edit().Importpicture1->isEnabled());
    EXPECT_EQ(ShownPicture(), kForestShown);
    // The facts must mention the texture's width, 32, and not the earlier picture's width, 160, so
    // they describe the new choice.
    EXPECT_NE(Ui().Facts()->text().toStdString().find("32"), std::string::npos) << Ui().Facts()->text().toStdString();
    EXPECT_EQ(Ui().Facts()->text().toStdString().find("160"), std::string::npos);
    EXPECT_EQ(Ui().Image1()->size(), kForestShown);  // what is on screen, not only what was decoded
    EXPECT_TRUE(Ui().Savepicture1()->isEnabled());
    // The proposal here carries no folder, unlike the sky picture's "pictures/sky" at the end of
    // the sort test.
    EXPECT_EQ(ProposedSaveName(), "forest");
}

TEST_P(PersonPathTest, AfterAFilterChangeThePreviewIsTheChosenRowsEntry)
{
    Choose("readme.txt");
    EXPECT_EQ(ShownText(), "read me first");
    // "dialog" keeps only the two text\dialog_ entries. The first of them is then chosen in the
    // filtered list.
    Filter("dialog");
    Choose("text\\dialog_0001.txt");
    EXPECT_EQ(Panel(0), "Line:1");
    EXPECT_EQ(ShownText(), "first dialog line");
    // The filter leaves no rows. The panel drops to "Line:0" while the preview keeps its text.
    Filter("two");  // leaves nothing
    EXPECT_EQ(Panel(0), "Line:0");
    EXPECT_EQ(ShownText(), "first dialog line");  // the preview stays as it was
}

// After a sort another entry stands on the row chosen before it.
TEST_P(PersonPathTest, AfterASortThePreviewIsTheChosenRowsEntry)
{
    Choose("text\\dialog_0001.txt");
    const int row = RowOf("text\\dialog_0001.txt");
    // The click lands at the middle of header section 2, half way down the header, which re-sorts
    // the list by that column.
    QHeaderView* header = Ui().ListView1()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    Settle();
    const std::string moved = RowName(row);
    // The sort must have moved another entry onto the row the first choice stood on. Otherwise the
    // test would not tell rows from entries.
    ASSERT_NE(moved, "text\\dialog_0001.txt");
    Choose(moved);
    // The panel counts lines from 1, so row 2 shows "Line:3".
    EXPECT_EQ(Panel(0), "Line:" + std::to_string(row + 1));
    ExpectPreviewOf(moved);
    Choose("text\\dialog_0002.txt");
    ExpectPreviewOf("text\\dialog_0002.txt");
    Choose("pictures\\sky.xmg");
    ExpectPreviewOf("pictures\\sky.xmg");
    // The sky picture's proposal keeps its folder, with the backslash as a slash and no extension.
    EXPECT_EQ(ProposedSaveName(), "pictures/sky");
}

// Each instance is named Click or ScreenReader, so test names say which way rows were chosen.
INSTANTIATE_TEST_SUITE_P(ByClickAndByScreenReader, PersonPathTest,
                         ::testing::Values(Chooser::Click, Chooser::ScreenReader),
                         [](const auto& info) { return info.param == Chooser::Click ? "Click" : "ScreenReader"; });

// The real dialogs: the window asks with Qt's own file dialogs and message
// boxes, and the person answers them.
class RealDialogsTest : public WindowTest {
protected:
    // The window asks through RealDialogs' Qt file dialogs instead of the base fixture's scripted
    // ones.
    app::FileDialogs& Dialogs() override { return real_.Files(); }

    void SetUp() override
    {
        WindowTest::SetUp();
        // RealDialogs is told which window its dialogs appear over before that window is shown.
        real_.ShowOver(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The window is destroyed first, then the real dialogs are stopped.
        form.reset();
        real_.Stop();
    }

    // The Person's step for the dialog titled "Open" is set up before the action fires, so it is
    // ready when the dialog appears. WaitUntilDone reports whether the Person got through its
    // steps.
    void OpenAsAPerson(const std::string& path)
    {
        Person person;
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, path); });
        Ui().Open1()->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
        Settle();
    }

    // The summary is found by its object name. SummaryText gives "<no summary>" when there is
    // none, so a failed search shows in the failure message.
    QDialog* Summary() const { return form->findChild<QDialog*>(QStringLiteral("ExtractionSummary")); }
    std::string SummaryText() const { return Summary() ? TextOf(Summary()) : "<no summary>"; }

    RealDialogs real_;
};

TEST_F(RealDialogsTest, ReExtractingThirtyEntriesAsksAboveTheProgressAndReplacesEveryFile)
{
    // Thirty entries, e0.txt to e29.txt, each holding "new " and its number. Each has an "old"
    // file of the same name in the output folder, so every extracted entry meets an existing file.
    std::vector<XArcFixtureEntry> entries;
    for (int i = 0; i < 30; ++i)
        entries.push_back({"e" + std::to_string(i) + ".txt", "new " + std::to_string(i)});
    OpenAsAPerson(WriteArchive(entries));
    ASSERT_EQ(Ui().Model().rowCount(), 30);
    Ui().ListView1()->selectAll();
    Settle();
    TempDir out;
    for (int i = 0; i < 30; ++i)
        WriteFile(out / ("e" + std::to_string(i) + ".txt"), "old");

    // The person reads the question for longer than the progress dialog
    // waits before it shows.
    Person person(600);
    // Ticking "Do the same for all remaining files" before Yes answers the question once for all
    // thirty files. So one Confirm step replaces every file, and the summary counts 30 written and
    // 0 skipped.
    person.Then("Choose destination folder", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, out.Path().string()); })
        .Then("Confirm", [](QWidget* box) {
            EXPECT_EQ(TextOf(box), "File 'e0.txt' is already exist. Replace it ?");
            Tick(box, "Do the same for all remaining files");
            Click(box, "Yes");
        });
    Ui().ExtractWithFolders1()->trigger();
    EXPECT_TRUE(person.WaitUntilDone());
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(ReadFile(out / ("e" + std::to_string(i) + ".txt")), "new " + std::to_string(i));
    EXPECT_EQ(Panel(2), "Done");
    EXPECT_NE(SummaryText().find("30 written, 0 skipped"), std::string::npos) << SummaryText();
}

// Another archive takes the list's place in one go: whatever the list
// showed before (more rows, fewer, as many; sorted by a header click,
// scrolled to its bottom row and that row clicked; the next archive opened
// through the Open dialog), it lays out and shows
// exactly the new archive's rows, in catalogue order from the top, none
// chosen.
TEST_F(RealDialogsTest, AnotherArchiveListsExactlyItsOwnRowsWhateverTheListShowedBefore)
{
    // Makes count entries named folder\0 up to folder\(count-1), each holding count − entry 'x'
    // bytes. For count 40, folder\0 holds 40 bytes and folder\39 holds 1, so sizes fall as the
    // number rises.
    const auto numbered = [](const char* folder, int count) {
        std::vector<XArcFixtureEntry> entries;
        for (int entry = 0; entry < count; ++entry)
            entries.push_back({std::string(folder) + "\\" + std::to_string(entry),
                               std::string(static_cast<std::size_t>(count - entry), 'x')});
        return entries;
    };
    QTableView* list = Ui().ListView1();
    QHeaderView* columns = list->horizontalHeader();
    QHeaderView* rows = list->verticalHeader();
    struct Case {
        int before;
        int after;
    };
    // Four cases: more rows to fewer, fewer to more, as many to as many, and rows to an empty
    // archive.
    for (const Case& step : {Case{300, 40}, Case{40, 300}, Case{120, 120}, Case{50, 0}}) {
        SCOPED_TRACE(std::to_string(step.before) + " rows, then " + std::to_string(step.after));
        OpenAsAPerson(WriteArchive(numbered("old", step.before), "before.xarc"));
        // The header click sorts the old list by column 2 before it is scrolled down and its
        // bottom row clicked.
        QTest::mouseClick(
            columns->viewport(), Qt::LeftButton, {},
            QPoint(columns->sectionViewportPosition(2) + columns->sectionSize(2) / 2, columns->height() / 2));
        list->scrollToBottom();
        Settle();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(Ui().Model().index(step.before - 1, 0)).center());
        Settle();
        // The clicked bottom row must be old\0, the entry with the most bytes. This shows the list
        // was re-sorted and the bottom row really chosen.
        ASSERT_EQ(RowName(Ui().CurrentRow()), "old\\0") << "sorted by size, the smallest last";

        const std::vector<XArcFixtureEntry> after = numbered("new", step.after);
        // The new archive is opened through the Open dialog, as the person would do, not by a
        // direct call.
        OpenAsAPerson(WriteArchive(after, "after.xarc"));
        ASSERT_EQ(Ui().Model().rowCount(), step.after);
        // The vertical header must count and lay out exactly the new rows; its length is rows ×
        // default section size. For 40 rows, no section is left over from 300 earlier rows.
        EXPECT_EQ(rows->count(), step.after) << "rows laid out";
        EXPECT_EQ(rows->length(), step.after * rows->defaultSectionSize());
        // Rows must follow the new catalogue order from row 0, whatever sort the old list had.
        for (int row = 0; row < step.after; ++row)
            EXPECT_EQ(RowName(row), after[static_cast<std::size_t>(row)].name);
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
        // An empty archive has no first or last row to check, so only the counts and the empty
        // selection apply.
        if (step.after > 0) {
            EXPECT_EQ(list->rowAt(0), 0) << "the new rows start at the top";
            list->scrollToBottom();
            Settle();
            const QModelIndex last = Ui().Model().index(step.after - 1, 0);
            // After scrolling to the bottom, the last row's centre must hit that row and the row
            // must lie wholly in the viewport, so layout reaches every row.
            EXPECT_EQ(list->indexAt(list->visualRect(last).center()), last);
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last)));
        }
    }
}

// A person brightens a picture by clicks; another program then puts a new
// archive in its place. The next click on "+" says so in a message box of
// its own instead of showing the old picture brighter; the window then says
// it read the archive again, one box after the other, and shows the new
// picture at the new factor.
TEST_F(RealDialogsTest, BrighteningAPictureOfAnArchiveReplacedOnDiskSaysSoOneBoxAtATime)
{
    const std::string archive = WriteArchive({{"sky.xmg", EncodeXmg(TestCard(40, 30, kSky), kSky)}});
    OpenAsAPerson(archive);
    const QRect row = Ui().ListView1()->visualRect(Ui().Model().index(0, 0));
    QTest::mouseClick(Ui().ListView1()->viewport(), Qt::LeftButton, {}, row.center());
    Settle();
    // Choosing the picture shows the "+" button. One click brightens the picture, and its bytes
    // are copied as the baseline.
    ASSERT_TRUE(Ui().SpeedButton1()->isVisible());
    QTest::mouseClick(Ui().SpeedButton1(), Qt::LeftButton);
    Settle();
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    const Bitmap& shown = *Ui().Image1()->Picture();
    const std::vector<std::uint8_t> before(shown.Bytes(), shown.Bytes() + shown.ByteCount());

    // The new archive is written beside the old one, then renamed onto the open archive's path.
    // The file at that path changes after the window opened it.
    WriteFile(dir_ / "new.xarc", BuildXArc({{"sky.xmg", EncodeXmg(TestCard(40, 30, kForest), kForest)}}));
    fs::rename(dir_ / "new.xarc", archive);
    // Both message boxes are titled with the plain application name. The Person answers OK to the
    // first before the second may appear, one box at a time.
    const std::string title = Plain(QApplication::applicationDisplayName());
    Person person;
    person.Then(title, [](QWidget* box) { Click(box, "OK"); }).Then(title, [](QWidget* box) { Click(box, "OK"); });
    QTest::mouseClick(Ui().SpeedButton1(), Qt::LeftButton);
    ASSERT_TRUE(person.WaitUntilDone());
    Settle();
    // Seen holds the boxes in the order shown: first the changed-on-disk message, then the
    // read-again one.
    ASSERT_EQ(person.Seen().size(), 2u);
    EXPECT_NE(person.Seen()[0].text.find("changed on disk after it was opened"), std::string::npos)
        << person.Seen()[0].text;
    EXPECT_NE(person.Seen()[1].text.find("changed on disk and was read again"), std::string::npos)
        << person.Seen()[1].text;
    // After the second click the label reads 110%, and the shown bytes differ from the baseline.
    // The new picture is forest-coloured and the same 40 × 30 size.
    EXPECT_EQ(Plain(Ui().Label6()->text()), "Brightness: 110%");
    ASSERT_NE(Ui().Image1()->Picture(), nullptr);
    const Bitmap& now = *Ui().Image1()->Picture();
    EXPECT_FALSE(std::equal(before.begin(), before.end(), now.Bytes()))
        << "the new archive's picture, read again, is shown";
}

TEST_F(RealDialogsTest, EachReplaceQuestionCanBeAnsweredWithTheKeyboard)
{
    // Three entries, each with an "old" file in the output folder, so each extraction asks once.
    OpenAsAPerson(WriteArchive({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}));
    Ui().ListView1()->selectAll();
    Settle();
    TempDir out;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(out / name, "old");
    Person person;
    // Answers follow the entries' order: Y replaces a.txt, N keeps b.txt, and Esc keeps c.txt, as
    // the reads below check.
    person.Then("Choose destination folder", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, out.Path().string()); })
        .Then("Confirm", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Y); })
        .Then("Confirm", [](QWidget* box) { QTest::keyClick(box, Qt::Key_N); })
        .Then("Confirm", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });  // Esc is No
    Ui().Extract1()->trigger();
    EXPECT_TRUE(person.WaitUntilDone());
    EXPECT_EQ(ReadFile(out / "a.txt"), "new a");
    EXPECT_EQ(ReadFile(out / "b.txt"), "old");
    EXPECT_EQ(ReadFile(out / "c.txt"), "old");
    EXPECT_EQ(Panel(2), "Done");
}

// The saved file's name and format follow the filter chosen in the dialog;
// its format never follows a typed extension.
TEST_F(RealDialogsTest, SavePictureNamesTheFileByTheChosenFilterAndWritesItsFormat)
{
    // SelectRows({1}) chooses the sky picture, the second entry in catalogue order.
    OpenAsAPerson(WriteArchive(GameEntries()));
    SelectRows({1});
    ASSERT_TRUE(Ui().Savepicture1()->isEnabled());
    TempDir out;
    // Each case gives a filter index, the typed name, the expected file and its leading bytes:
    // JPEG for filter 0, BMP for 1, PNG for 2. "plain" with filter 1 becomes plain.bmp.
    // "typed.jpg" with filter 1 keeps its name but holds BMP bytes, and "two.dots.x" stays as
    // typed.
    const struct {
        int filter;
        const char* typed;
        const char* file;
        std::string magic;
    } cases[] = {
        {0, "plain", "plain.jpg", "\xFF\xD8\xFF"},     {1, "plain", "plain.bmp", "BM"},
        {2, "plain", "plain.png", "\x89PNG"},          {1, "typed.jpg", "typed.jpg", "BM"},
        {0, "typed.png", "typed.png", "\xFF\xD8\xFF"}, {2, "two.dots.x", "two.dots.x", "\x89PNG"},
    };
    // The first dialog must offer filter 0. Each later one must offer the filter the previous case
    // chose.
    int lastFilter = 0;
    for (const auto& c : cases) {
        Person person;
        int offered = -1;
        person.Then("Save As", [&](QWidget* dialog) {
            offered = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex();
            TypeIntoFileDialog(dialog, (out.Path() / c.typed).string(), c.filter);
        });
        Ui().Savepicture1()->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
        EXPECT_EQ(offered, lastFilter) << "the dialog starts with the format chosen last";
        lastFilter = c.filter;
        const fs::path written = out.Path() / c.file;
        ASSERT_TRUE(fs::exists(written)) << c.typed << " with filter " << c.filter;
        EXPECT_EQ(ReadFile(written).substr(0, c.magic.size()), c.magic) << c.file;
        // Each written file is removed, so the final emptiness check shows no case wrote a second
        // file.
        fs::remove(written);
    }
    EXPECT_TRUE(fs::is_empty(out.Path()));
}

TEST_F(RealDialogsTest, TheLastChosenFormatIsOfferedInTheNextRun)
{
    OpenAsAPerson(WriteArchive(GameEntries()));
    SelectRows({1});
    TempDir out;
    {
        Person person;
        // Typing "x" with filter 2 writes x.png.
        person.Then("Save As", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, (out.Path() / "x").string(), 2); });
        Ui().Savepicture1()->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    EXPECT_TRUE(fs::exists(out.Path() / "x.png"));
    // A new window is built on the same real dialogs and opens a.xarc from the test folder
    // directly. Its save dialog must offer filter 2 again, so the choice outlives the window.
    form->close();
    form = std::make_unique<app::TForm1>(real_.Files());
    form->show();
    form->OpenArchive(dir_.Path() / "a.xarc");
    SelectRows({1});
    Person person;
    person.Then("Save As", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex(), 2);
        Click(dialog, "Cancel");
    });
    Ui().Savepicture1()->trigger();
    EXPECT_TRUE(person.WaitUntilDone());
}

}  // namespace
}  // namespace morvek::testing

namespace morvek::testing {
namespace {

// Editing with the real dialogs: files added through the file dialog, a
// delete confirmed, the archive saved under a new name, and the question
// about unsaved changes answered Cancel, then No, as the window closes.
TEST_F(RealDialogsTest, EditingAsksWithTheRealDialogs)
{
    // Two entries. The add below appends a third, and the delete then removes gone.txt at row 1.
    OpenAsAPerson(WriteArchive({{"keep.txt", "kept"}, {"gone.txt", "deleted"}}));
    const std::string added = dir_ / "added.txt";
    WriteFile(added, "added bytes");
    {
        Person person;
        person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, added); });
        // The file is added through the real Open dialog, making three rows.
        Ui().Edit().Addfiles1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    ASSERT_EQ(Ui().Model().rowCount(), 3);
    SelectRows({1});
    {
        Person person;
        person.Then("Confirm", [](QWidget* box) {
            EXPECT_EQ(TextOf(box), "Delete 'gone.txt' from the archive?");
            Click(box, "Yes");
        });
        Ui().Edit().Delete1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    const std::string copy = dir_ / "copy.xarc";
    {
        Person person;
        // After Save As the window's file name is the copy. The rows show the added file after
        // keep.txt, with gone.txt removed.
        person.Then("Save As", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, copy); });
        Ui().Edit().Savearchiveas1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    EXPECT_EQ(Ui().OpenDialog1FileName(), copy);
    std::vector<std::string> names;
    for (int row = 0; row < Ui().Model().rowCount(); ++row)
        names.push_back(RowName(row));
    EXPECT_EQ(names, (std::vector<std::string>{"keep.txt", "added.txt"}));

    // keep.txt is then deleted without saving, so closing asks about unsaved changes.
    SelectRows({0});
    {
        Person person;
        person.Then("Confirm", [](QWidget* box) { Click(box, "Yes"); });
        Ui().Edit().Delete1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    {
        Person person;
        person.Then("Confirm", [](QWidget* box) {
            EXPECT_EQ(TextOf(box), "The archive 'copy.xarc' has changes that are not saved. Save them?");
            Click(box, "Cancel");
        });
        // Cancel refuses the close, so close() returns false and the window stays shown.
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(person.WaitUntilDone());
    }
    EXPECT_TRUE(form->isVisible());
    Person person;
    person.Then("Confirm", [](QWidget* box) { Click(box, "No"); });
    // No closes without saving. The copy on disk still holds keep.txt.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(person.WaitUntilDone());
    EXPECT_NE(ReadFile(copy).find("keep.txt"), std::string::npos);  // the unsaved delete is dropped
}

// A save keeps the steps: Ctrl+Z after it brings a deleted entry back (its
// bytes from the archive as it was), to be saved again; opening the
// archive again starts afresh.
TEST_F(RealDialogsTest, SavingKeepsTheHistoryAndOpeningTheArchiveAgainStartsAfresh)
{
    const std::string archive = WriteArchive({{"keep.txt", "kept"}, {"gone.txt", "deleted"}, {"mid.txt", "middle"}});
    OpenAsAPerson(archive);
    // The window is made active and the list focused, so the key presses below reach the list.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Ui().ListView1()->setFocus();
    const auto rowNames = [this] {
        std::vector<std::string> names;
        for (int row = 0; row < Ui().Model().rowCount(); ++row)
            names.push_back(RowName(row));
        return names;
    };
    const auto clickRow = [this](int row) {
        const QRect place = Ui().ListView1()->visualRect(Ui().Model().index(row, 0));
        QTest::mouseClick(Ui().ListView1()->viewport(), Qt::LeftButton, {}, place.center());
        Settle();
    };
    // Keys go to the list once the window is active again after a dialog.
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(Ui().ListView1(), key, modifiers);
        Settle();
        Settle();
    };
    clickRow(1);
    {
        Person person;
        person.Then("Confirm", [](QWidget* box) { Click(box, "Yes"); });
        // Delete asks for confirmation. Yes removes gone.txt, the row clicked before.
        press(Qt::Key_Delete, Qt::NoModifier);
        EXPECT_TRUE(person.WaitUntilDone());
    }
    // Ctrl+Shift+S saves. The title loses its '*', yet undo still offers the delete, so saving
    // keeps the history.
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"keep.txt", "mid.txt"}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvek extractor"));
    EXPECT_EQ(Ui().Edit().Undo1->text(), QStringLiteral("Undo delete of 'gone.txt'"));

    // Ctrl+Z brings gone.txt back after the other rows and marks the title unsaved with '*'.
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"keep.txt", "mid.txt", "gone.txt"}))
        << "brought back after the others";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("*Morvek extractor"));
    clickRow(2);
    // The restored entry's bytes come from the archive as it was, and its facts begin "not saved".
    EXPECT_EQ(Ui().BytesView()->Text()->toPlainText(), QStringLiteral("deleted"));
    EXPECT_TRUE(Ui().Facts()->text().startsWith(QStringLiteral("not saved"))) << Ui().Facts()->text().toStdString();
    std::vector<std::string> lines;
    {
        Person person;
        // The history dialog's step list is read before the dialog is cancelled.
        person.Then("History", [&](QWidget* dialog) {
            auto* steps = dialog->findChild<QListWidget*>(QStringLiteral("HistorySteps"));
            ASSERT_NE(steps, nullptr);
            for (int row = 0; row < steps->count(); ++row)
                lines.push_back(steps->item(row)->text().toStdString());
            Click(dialog, "Cancel");
        });
        Ui().Edit().History1->trigger();
        EXPECT_TRUE(person.WaitUntilDone());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"The archive as opened", "Delete of 'gone.txt' (taken back, saved)"}));

    // Saving again writes the restored entry into the archive, and redo now offers the delete.
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(ReadFile(archive).find("deleted"), std::string::npos) << "saved again with the entry back";
    EXPECT_EQ(Ui().Edit().Redo1->text(), QStringLiteral("Redo delete of 'gone.txt'"));
    // Ctrl+Y redoes the delete, leaving unsaved changes again.
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("*Morvek extractor"));

    Person person;
    // Opening the same archive asks about the unsaved changes. No discards them, so the saved file
    // loads with gone.txt, and undo and redo are both disabled.
    person.Then("Open", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, archive); })
        .Then("Confirm", [](QWidget* box) { Click(box, "No"); });
    Ui().Open1()->trigger();
    EXPECT_TRUE(person.WaitUntilDone());
    Settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"keep.txt", "mid.txt", "gone.txt"}));
    EXPECT_FALSE(Ui().Edit().Undo1->isEnabled()) << "opening the archive again starts a new history";
    EXPECT_FALSE(Ui().Edit().Redo1->isEnabled());
}

TEST_F(RealDialogsTest, AGameFolderIsChosenInTheFolderDialogAndOpensWithoutAQuestion)
{
    // The game folder holds maps/one.xarc, which is in good order, and broken.xarc, which is only
    // a header with no records.
    fs::create_directories(dir_.Path() / "game/maps");
    WriteArchive({{"a.txt", "a"}}, "game/maps/one.xarc");
    WriteFile(dir_ / "game/broken.xarc", XArcHeader(0, 10, 132));  // sorts first; no records at all
    Person person;
    person.Then("Open folder", [&](QWidget* dialog) { TypeIntoFileDialog(dialog, dir_ / "game"); });
    Ui().Game().Action()->trigger();  // a message about the damaged archive would be a dialog nobody expects
    EXPECT_TRUE(person.WaitUntilDone());
    Settle();
    // The game pane lists both archives at the top level. The good one opens, and its first row is
    // a.txt.
    ASSERT_EQ(Ui().Game().Pane()->topLevelItemCount(), 2);
    EXPECT_EQ(Panel(1), "File name: one.xarc") << "the archive in good order opens first";
    EXPECT_EQ(RowName(0), "a.txt");
}

}  // namespace
}  // namespace morvek::testing
