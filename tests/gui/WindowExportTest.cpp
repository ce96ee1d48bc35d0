// "Export pictures ..." from the window: its dialog answered as a person
// would, each format and choice, the selected pictures or every listed one,
// the replace question, Cancel in the progress dialog, names and links that
// must not lead out of the chosen folder, and the choices kept for next time.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "Person.h"
#include "WindowFixture.h"
#include "fixtures/TmEncoder.h"
#include "fixtures/XmgEncoder.h"
#include "imaging/PictureReaders.h"
#include "qtsupport/QtUserEvents.h"
#include "support/TreeSnapshot.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

// Passed to every test card and to the XMG encoder, so the pictures from Sky and Forest share one
// fill.
constexpr std::uint8_t kFill[3] = {0x30, 0x60, 0x90};
constexpr const char* kTitle = "Export pictures";

std::string Sky()
{
    // A single 20 x 10 XMG picture.
    return EncodeXmg(TestCard(20, 10, kFill), kFill);
}

// Two images: "bark" 16 x 8 and "leaf" 4 x 4.
std::string Forest()
{
    TmFileSpec tm;
    tm.chunks = {ColourCubePalette(), EncodeTmImage("bark", TestCard(16, 8, kFill)),
                 EncodeTmImage("leaf", TestCard(4, 4, kFill))};
    return BuildTm(tm);
}

// What the export dialog showed when it came up.
struct ShownChoices {
    std::string folder;
    std::string format;
    bool mipmaps = false;
    bool allImages = false;
};

// How the person fills the dialog in.
struct Answer {
    std::string folder;  // typed, unless browsed for
    int formatRow = 0;   // PNG, JPEG, BMP
    bool mipmaps = false;
    bool allImages = true;
    bool browse = false;  // the folder chosen with "Browse ..." instead
    // Clicked after every field is set; "OK" runs the export, and "Cancel" closes the dialog so
    // nothing is written.
    const char* button = "OK";
};

// Matches on the caption after Plain() is applied to the box's text. When no box matches, it
// records a test failure and returns nullptr.
QCheckBox* BoxNamed(QWidget* dialog, const std::string& caption)
{
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (Plain(box->text()) == caption)
            return box;
    ADD_FAILURE() << "no check box \"" << caption << "\"";
    return nullptr;
}

// Must run before Fill, since Fill changes these very fields; the handler in Export calls the two
// in that order.
ShownChoices Read(QWidget* dialog)
{
    ShownChoices shown;
    shown.folder = dialog->findChild<QLineEdit*>(QStringLiteral("Folder"))->text().toStdString();
    shown.format = dialog->findChild<QComboBox*>(QStringLiteral("Format"))->currentText().toStdString();
    shown.mipmaps = BoxNamed(dialog, "All mipmap levels")->isChecked();
    shown.allImages = BoxNamed(dialog, "All TM images")->isChecked();
    return shown;
}

void Fill(QWidget* dialog, const Answer& answer)
{
    // "Browse ..." takes its folder from the answers the test queued in dialogs.folderAnswers, not
    // from answer.folder.
    if (answer.browse) {
        Click(dialog, "Browse ...");
    } else {
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("Folder"));
        folder->setFocus();
        // Selecting all and pressing Backspace clears the remembered folder, so the typed text
        // replaces it rather than being appended to it.
        folder->selectAll();
        QTest::keyClick(folder, Qt::Key_Backspace);
        QTest::keyClicks(folder, QString::fromStdString(answer.folder));
    }
    auto* format = dialog->findChild<QComboBox*>(QStringLiteral("Format"));
    format->setFocus();
    // Home goes to the first row and each Down moves one row on; formatRow 2 goes PNG, JPEG, BMP
    // and ends on BMP.
    QTest::keyClick(format, Qt::Key_Home);
    for (int i = 0; i < answer.formatRow; ++i)
        QTest::keyClick(format, Qt::Key_Down);
    // The box is ticked only when its shown state differs from the wanted one, so a box that is
    // already right is left alone.
    if (BoxNamed(dialog, "All mipmap levels")->isChecked() != answer.mipmaps)
        Tick(dialog, "All mipmap levels");
    if (BoxNamed(dialog, "All TM images")->isChecked() != answer.allImages)
        Tick(dialog, "All TM images");
    Click(dialog, answer.button);
}

// The files below a folder, as relative paths.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    // A folder that was never created, as after Cancel, gives an empty set; iterating a missing
    // folder would throw instead.
    if (!fs::exists(folder))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).generic_string());
    return files;
}

class ExportTest : public WindowTest {
protected:
    // Runs the command with the person answering its dialog (and then
    // whatever `more` expects); what the dialog showed first.
    ShownChoices Export(const Answer& answer, const std::function<void(Person&)>& more = {})
    {
        ShownChoices shown;
        Person person;
        // This handler is for the export dialog itself; `more` then adds handlers for any dialogs
        // that follow it, such as the replace question.
        person.Then(kTitle, [&](QWidget* dialog) {
            shown = Read(dialog);
            Fill(dialog, answer);
        });
        if (more)
            more(person);
        EXPECT_TRUE(Ui().ExportPictures1()->isEnabled());
        Ui().ExportPictures1()->trigger();
        // Fails if the person's expected dialogs did not all come up. Settle then lets the queued
        // events finish before the caller checks files and the summary.
        EXPECT_TRUE(person.WaitUntilDone());
        Settle();
        return shown;
    }

    // Found by object name. It is null when no summary came up, as after Cancel or a refusal made
    // before any dialog.
    QDialog* Summary() const { return form->findChild<QDialog*>(QStringLiteral("ExtractionSummary")); }
    std::string Problems() const
    {
        const auto* list = Summary() ? Summary()->findChild<QPlainTextEdit*>(QStringLiteral("Problems")) : nullptr;
        return list ? list->toPlainText().toStdString() : std::string();
    }
    std::string SummaryLine() const
    {
        // Returns the first label's text on the first pass of the loop. Summary() must not be null
        // here, which is why callers ASSERT it first.
        for (const QLabel* label : Summary()->findChildren<QLabel*>())
            return label->text().toStdString();
        return {};
    }
};

TEST_F(ExportTest, EachFormatAndChoiceWritesItsPicturesAndTheDialogKeepsTheChoices)
{
    form->show();
    Open(WriteArchive({{"pics\\sky.xmg", Sky()}, {"notes.txt", "text"}, {"tex\\forest.tm", Forest()}}));
    Ui().ListView1()->selectAll();
    Settle();
    TempDir out;
    struct Case {
        Answer answer;
        const char* magic;  // how the format's files begin
        std::set<std::string> files;
        std::int32_t barkHeight;  // -1: taller than the image, its mipmap levels below it
    };
    // Each case writes into its own folder under out. JPEG turns on mipmaps and turns off "All TM
    // images", so only bark is written; BMP is the one case chosen by browsing.
    const Case cases[] = {
        {{(out.Path() / "png").string(), 0, false, true},
         "\x89PNG",
         {"pics/sky.png", "tex/bark.png", "tex/leaf.png"},
         8},
        {{(out.Path() / "jpeg").string(), 1, true, false}, "\xFF\xD8\xFF", {"pics/sky.jpg", "tex/bark.jpg"}, -1},
        {{(out.Path() / "bmp").string(), 2, false, false, true}, "BM", {"pics/sky.bmp", "tex/bark.bmp"}, 8},
        {{(out.Path() / "all").string(), 0, true, true},
         "\x89PNG",
         {"pics/sky.png", "tex/bark.png", "tex/leaf.png"},
         -1},
    };
    // The first dialog starts in the working folder with PNG, each TM image
    // and no mipmap levels; each later one as the one before was left.
    ShownChoices expected{fs::current_path().string(), "PNG", false, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.folder);
        if (c.answer.browse)
            dialogs.folderAnswers.push_back(c.answer.folder);
        const ShownChoices shown = Export(c.answer);
        EXPECT_EQ(shown.folder, expected.folder);
        EXPECT_EQ(shown.format, expected.format);
        EXPECT_EQ(shown.mipmaps, expected.mipmaps);
        EXPECT_EQ(shown.allImages, expected.allImages);
        if (c.answer.browse) {
            EXPECT_EQ(dialogs.folderStarts.back(), expected.folder) << "Browse starts at the folder shown";
        }
        // What the next dialog must show. After the JPEG case, for example, that is the JPEG
        // folder, "JPEG", mipmaps ticked and "All TM images" unticked.
        expected = {c.answer.folder, std::vector<std::string>{"PNG", "JPEG", "BMP"}[c.answer.formatRow],
                    c.answer.mipmaps, c.answer.allImages};

        EXPECT_EQ(FilesBelow(c.answer.folder), c.files);
        for (const std::string& file : c.files)
            EXPECT_EQ(ReadFile((fs::path(c.answer.folder) / file).string()).rfind(c.magic, 0), 0u) << file;
        // In the sorted set, "pics/sky.*" sorts before "tex/bark.*", which sorts before
        // "tex/leaf.*", so the second element is always the bark file.
        const fs::path bark = *std::next(c.files.begin(), 1);
        const auto picture = ReadPicture((fs::path(c.answer.folder) / bark).string());
        ASSERT_TRUE(picture) << picture.Reason();
        // Without mipmaps, bark keeps its height of 8. With mipmaps, the levels are placed below
        // the image, so the picture is taller than 8.
        if (c.barkHeight > 0) {
            EXPECT_EQ((*picture)->Height(), c.barkHeight);
        } else {
            EXPECT_GT((*picture)->Height(), 8);
        }
        EXPECT_EQ(Panel(2), "Done");
        ASSERT_NE(Summary(), nullptr);
        EXPECT_EQ(Summary()->windowTitle().toStdString(), "Export finished");
        EXPECT_EQ(SummaryLine(), std::to_string(c.files.size()) + " written, 0 skipped, 0 refused or failed");
        // Deleting the summary makes the next case's Summary() find the new dialog instead of this
        // old one.
        delete Summary();
    }
    EXPECT_EQ(Ui().LastExtractDir(), (out.Path() / "all").string()) << "extraction starts where the export went";

    // A new window starts with the last choices; Cancel writes nothing.
    form = std::make_unique<app::TForm1>(Dialogs());
    form->show();
    Open(WriteArchive({{"pics\\sky.xmg", Sky()}}, "b.xarc"));
    const ShownChoices shown = Export({(out.Path() / "never").string(), 2, false, false, false, "Cancel"});
    EXPECT_EQ(shown.format, "PNG");
    EXPECT_TRUE(shown.mipmaps);
    EXPECT_TRUE(shown.allImages);
    EXPECT_FALSE(fs::exists(out.Path() / "never"));
    EXPECT_EQ(Summary(), nullptr);
    const std::string settings = ReadFile(SettingsPath());
    // The choices were written to the settings file under their own section.
    EXPECT_NE(settings.find("[ExportPictures]"), std::string::npos) << settings;
}

enum class Chooser { Click, SelectionModel };

// Run once with real mouse clicks and once through the selection model only, so the command's
// enabled state must follow both kinds of selection.
class ExportChoiceTest : public ExportTest, public ::testing::WithParamInterface<Chooser> {
protected:
    // Makes exactly these rows the selection, by clicks (Ctrl for every one
    // after the first) or through the selection model alone.
    void Choose(std::initializer_list<const char*> names)
    {
        std::vector<int> rows;
        for (const char* name : names)
            for (int row = 0; row < Ui().Model().rowCount(); ++row)
                if (RowName(row) == name)
                    rows.push_back(row);
        // The rows are collected in the order of the names given; if the counts differ, a name
        // matched no row and the test stops here.
        ASSERT_EQ(rows.size(), names.size());
        QTableView* list = Ui().ListView1();
        if (GetParam() == Chooser::SelectionModel) {
            QItemSelection selection;
            for (int row : rows)
                selection.select(Ui().Model().index(row, 0), Ui().Model().index(row, 3));
            list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        } else {
            bool first = true;
            for (int row : rows) {
                // Scrolling first keeps the row's visualRect inside the viewport, so the click
                // lands on that row.
                list->scrollTo(Ui().Model().index(row, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                                  list->visualRect(Ui().Model().index(row, 0)).center());
                first = false;
            }
        }
        Settle();
    }
};

TEST_P(ExportChoiceTest, TheSelectedPicturesOrEveryListedOneAreWritten)
{
    form->resize(900, 700);
    form->show();
    EXPECT_FALSE(Ui().ExportPictures1()->isEnabled()) << "no archive";
    Open(WriteArchive({{"a.xmg", Sky()}, {"b.xmg", Sky()}, {"c.tm", Forest()}, {"d.txt", "x"}, {"sub\\e.xmg", Sky()}}));
    TempDir out;

    // Only text selected: nothing to export.
    Choose({"d.txt"});
    EXPECT_FALSE(Ui().ExportPictures1()->isEnabled());

    // d.txt adds nothing. The result is b.png, plus bark.png and leaf.png written flat from c.tm's
    // two images.
    Choose({"b.xmg", "d.txt", "c.tm"});
    EXPECT_TRUE(Ui().ExportPictures1()->isEnabled());
    Export({(out.Path() / "chosen").string()});
    EXPECT_EQ(FilesBelow(out.Path() / "chosen"), (std::set<std::string>{"b.png", "bark.png", "leaf.png"}));

    // Nothing selected: every picture the filter lets through.
    Ui().Browser().FilterBox()->setText(QStringLiteral("x"));
    Settle();
    Ui().ListView1()->clearSelection();
    Settle();
    EXPECT_TRUE(Ui().ExportPictures1()->isEnabled());
    Export({(out.Path() / "listed").string()});
    EXPECT_EQ(FilesBelow(out.Path() / "listed"), (std::set<std::string>{"a.png", "b.png", "sub/e.png"}));

    // The row menu holds the same command.
    bool inRowMenu = false;
    for (QAction* action : Ui().Browser().RowMenu()->actions())
        inRowMenu |= action == Ui().ExportPictures1();
    EXPECT_TRUE(inRowMenu);
    EXPECT_EQ(Ui().ExportPictures1()->text().toStdString(), "Export pictures ...");

    // A filter that lists no picture leaves nothing to export: the item is
    // greyed in the menus.
    Ui().Browser().FilterBox()->setText(QStringLiteral(".txt"));
    Settle();
    for (QMenu* menu : {Ui().File1(), Ui().Browser().RowMenu()}) {
        // Each menu is popped up before the check, since the greying is checked as the menu shows;
        // it is hidden again before the next menu.
        menu->popup(form->mapToGlobal(QPoint(10, 10)));
        Settle();
        EXPECT_FALSE(Ui().ExportPictures1()->isEnabled()) << menu->title().toStdString();
        menu->hide();
        Settle();
    }
    Ui().Browser().FilterBox()->setText(QStringLiteral("e.xmg"));
    Settle();
    Ui().File1()->popup(form->mapToGlobal(QPoint(10, 10)));
    Settle();
    // Filter "e.xmg" lists sub\e.xmg, a picture, so the command is enabled again.
    EXPECT_TRUE(Ui().ExportPictures1()->isEnabled()) << "the rows changed";
    Ui().File1()->hide();
}

INSTANTIATE_TEST_SUITE_P(ByClickAndBySelectionModel, ExportChoiceTest,
                         ::testing::Values(Chooser::Click, Chooser::SelectionModel));

TEST_F(ExportTest, TheReplaceQuestionIsAnsweredAsAPersonWould)
{
    app::QtUserEvents desktop(form.get());
    const ScopedUserEvents scope(desktop);
    form->show();
    Open(WriteArchive({{"a.xmg", Sky()}, {"b.xmg", Sky()}, {"c.xmg", Sky()}, {"d.xmg", Sky()}}));
    TempDir out;
    // A file already exists for each of the four pictures, so each write meets the replace
    // question unless "for all" has answered it.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        WriteFile(out / name, "old");
    const std::string folder = out.Path().string();

    // "No" for a.png, then "Yes" with "for all" for b.png and the rest.
    Export({folder}, [&](Person& person) {
        person.Then("Confirm", [&](QWidget* dialog) {
            // The first question names a.png by its full path in the chosen folder.
            EXPECT_NE(TextOf(dialog).find((out.Path() / "a.png").string()), std::string::npos) << TextOf(dialog);
            Click(dialog, "No");
        });
        person.Then("Confirm", [](QWidget* dialog) {
            Tick(dialog, "Do the same for all remaining files");
            Click(dialog, "Yes");
        });
    });
    EXPECT_EQ(ReadFile(out / "a.png"), "old");
    for (const char* name : {"b.png", "c.png", "d.png"})
        EXPECT_EQ(ReadFile(out / name).rfind("\x89PNG", 0), 0u) << name;
    ASSERT_NE(Summary(), nullptr);
    // a.png is kept and b.png, c.png and d.png are replaced: 3 written, 1 skipped.
    EXPECT_EQ(SummaryLine(), "3 written, 1 skipped, 0 refused or failed");
    delete Summary();

    // "No" with "for all" keeps every file after one question.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        WriteFile(out / name, "old");
    // Only one Confirm handler is given. With "for all" ticked, no further question may come up,
    // or WaitUntilDone fails.
    Export({folder}, [](Person& person) {
        person.Then("Confirm", [](QWidget* dialog) {
            Tick(dialog, "Do the same for all remaining files");
            Click(dialog, "No");
        });
    });
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        EXPECT_EQ(ReadFile(out / name), "old") << name;
    ASSERT_NE(Summary(), nullptr);
    EXPECT_EQ(SummaryLine(), "0 written, 4 skipped, 0 refused or failed");
}

TEST_F(ExportTest, CancelInTheProgressDialogStopsBetweenPicturesAndLeavesNoTemporaryFile)
{
    form->show();
    std::vector<XArcFixtureEntry> entries;
    const std::string sky = Sky();
    // 5000 entries make the run long enough for the timer to cancel it part way through.
    for (int i = 0; i < 5000; ++i)
        entries.push_back({"p" + std::to_string(i) + ".xmg", sky});
    Open(WriteArchive(entries));
    TempDir out;
    // Cancel as soon as the dialog exists, shown or not yet shown.
    auto* timer = new QTimer(form.get());
    // Fires every 1 ms and cancels the progress dialog as soon as one exists, whether or not it is
    // shown yet.
    QObject::connect(timer, &QTimer::timeout, [this] {
        if (auto* progress = form->findChild<QProgressDialog*>()) {
            EXPECT_EQ(progress->windowTitle().toStdString(), "Exporting pictures");
            progress->cancel();
        }
    });
    timer->start(1);
    Export({out.Path().string()});
    timer->stop();
    std::size_t files = 0;
    for (const auto& [path, what] : SnapshotTree(out.Path())) {
        // No file whose name starts with ".morvek-" may be left behind, even though the run was
        // cancelled in the middle of writing.
        EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos) << path;
        ++files;
    }
    // Fewer than 5000 files shows the run stopped early, and the panel stays empty rather than
    // reading "Done".
    EXPECT_LT(files, 5000u);
    EXPECT_EQ(Panel(2), "");
    ASSERT_NE(Summary(), nullptr);
    EXPECT_NE(SummaryLine().find("(cancelled)"), std::string::npos) << SummaryLine();
}

// Names that climb out of the folder or are absolute, and links planted in
// it, lead nowhere outside it: the whole temporary tree is compared.
TEST_F(ExportTest, HostileNamesAndLinksInTheFolderChangeNothingOutsideIt)
{
    app::QtUserEvents desktop(form.get());
    const ScopedUserEvents scope(desktop);
    form->show();
    TempDir root;
    const fs::path out = root.Path() / "out";
    const fs::path outside = root.Path() / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    WriteFile((outside / "victim.png").string(), "precious");
    // A folder link out/linked points to outside, and a file link out/victim.png points to
    // outside/victim.png.
    fs::create_directory_symlink(outside, out / "linked");
    fs::create_symlink(outside / "victim.png", out / "victim.png");
    TmFileSpec tm;
    // The TM image names are ".." and "../../outside/up". The expected files show they are written
    // as odd1.png and odd2.png below tex, numbered after the TM file's name.
    tm.chunks = {ColourCubePalette(), EncodeTmImage("..", TestCard(4, 4, kFill)),
                 EncodeTmImage("../../outside/up", TestCard(4, 4, kFill))};
    const std::string absolute = (outside / "abs.xmg").string();
    Open(WriteArchive({{"..\\x.xmg", Sky()},
                       {"..\\outside\\climb.xmg", Sky()},
                       {absolute, Sky()},
                       {"linked\\sky.xmg", Sky()},
                       {"victim.xmg", Sky()},
                       {"tex\\odd.tm", BuildTm(tm)}}));
    Ui().ListView1()->selectAll();
    Settle();
    const TreeSnapshot before = SnapshotTree(root.Path());

    // The link in victim.png's place is replaced by the picture, not followed.
    Export({out.string()},
           [](Person& person) { person.Then("Confirm", [](QWidget* dialog) { Click(dialog, "Yes"); }); });

    const TreeSnapshot after = SnapshotTree(root.Path());
    // WithoutFolder drops everything under out, so the comparison covers only the tree around it,
    // including outside/victim.png and the links' targets.
    EXPECT_EQ(WithoutFolder(after, out), WithoutFolder(before, out)) << "something outside the folder changed";
    EXPECT_EQ(ReadFile((outside / "victim.png").string()), "precious");
    EXPECT_FALSE(fs::is_symlink(out / "victim.png"));
    // victim.png replaced the link with a real file, answered "Yes" by the person. The two hostile
    // TM names became odd1 and odd2.
    EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"victim.png", "tex/odd1.png", "tex/odd2.png"}));
    for (const auto& [path, what] : after)
        EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos) << path;

    const std::string problems = Problems();
    // Three entries are refused by name: one climbs up one level, one climbs into outside, and one
    // is an absolute path.
    for (const std::string& name : {std::string("..\\x.xmg"), std::string("..\\outside\\climb.xmg"), absolute})
        EXPECT_NE(problems.find(name + ": '" + name + "' is not usable as a path below the output folder"),
                  std::string::npos)
            << name << " in " << problems;
    EXPECT_NE(problems.find("linked\\sky.xmg: '" + (out / "linked").string() + "' is a symbolic link or not a folder"),
              std::string::npos)
        << problems;
    // Written are victim, odd1 and odd2. Refused are x, climb, the absolute entry and
    // linked\sky.xmg, which meets a link where a folder should be.
    EXPECT_EQ(SummaryLine(), "3 written, 0 skipped, 4 refused or failed");
    EXPECT_NE(Panel(2), "Done");
}

// A run over damaged pictures brings up no message box per entry: what each
// entry had to tell is in the summary, beside the entry's name.
TEST_F(ExportTest, DamagedPicturesAreToldInTheSummaryWithoutAMessageBoxEach)
{
    form->show();
    XmgHeaderFields huge;
    // The header claims 100000 x 100000 pixels but only 64 zero bytes follow it, and the problem
    // line must say the size is more than a bitmap can hold.
    huge.width = 100000;
    huge.height = 100000;
    huge.scanLineLength = 300000;
    TmFileSpec empty;
    empty.chunks = {ColourCubePalette()};
    // Four damaged entries: a TM cut to 100 bytes, an XMG of zero bytes, the oversized header, and
    // a TM with a palette but no image. sky.xmg is the only good one.
    Open(WriteArchive({{"cut.tm", Forest().substr(0, 100)},
                       {"empty.xmg", ""},
                       {"huge.xmg", XmgHeader(huge) + std::string(64, '\0')},
                       {"plain.tm", BuildTm(empty)},
                       {"sky.xmg", Sky()}}));
    TempDir out;
    // Cleared so that only events raised by the export itself are counted.
    events.events.clear();
    Export({out.Path().string()});
    EXPECT_EQ(events.events, std::vector<std::string>{}) << "told outside the summary";
    EXPECT_EQ(FilesBelow(out.Path()), std::set<std::string>{"sky.png"});
    ASSERT_NE(Summary(), nullptr);
    EXPECT_EQ(SummaryLine(), "1 written, 0 skipped, 4 refused or failed");
    std::vector<std::string> lines;
    std::istringstream listed(Problems());
    for (std::string line; std::getline(listed, line);)
        lines.push_back(line);
    // One problem line per damaged entry, in the archive's order, each beginning with the entry's
    // name.
    ASSERT_EQ(lines.size(), 4u) << Problems();
    EXPECT_EQ(lines[0].rfind("cut.tm: Error", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "empty.xmg: Error. Size of file = 0.");
    EXPECT_EQ(lines[2].rfind("huge.xmg: ", 0), 0u) << lines[2];
    // The entry's name must appear once at the start, not repeated inside the message after it.
    EXPECT_EQ(lines[2].find("huge.xmg: huge.xmg"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("more than a bitmap can hold"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "plain.tm: no picture in it");
    EXPECT_EQ(Panel(2), "");
}

TEST_F(ExportTest, EntriesNotSavedYetAreRefusedBeforeAnythingIsAsked)
{
    form->show();
    const std::string archive = WriteArchive({{"a.xmg", Sky()}});
    Open(archive);
    const std::string source = dir_ / "added.xmg";
    WriteFile(source, Sky());
    // Queues the added file as the answer to the open dialog that "Add files" brings up.
    dialogs.openManyAnswers.push_back({source});
    Ui().Edit().Addfiles1->trigger();
    Settle();
    SelectRows({0, 1});
    events.events.clear();
    // With no handlers given, WaitUntilDone(300) succeeds only if no dialog comes up within that
    // limit.
    Person nobody;  // no dialog may come up
    Ui().ExportPictures1()->trigger();
    EXPECT_TRUE(nobody.WaitUntilDone(300));
    // Only a beep and one message are raised. Because the refusal comes before any dialog, no
    // export dialog or summary appears.
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0], "beep");
    EXPECT_EQ(events.events[1],
              "message: Added, replaced and imported entries can be taken out once the archive is saved.");
}

}  // namespace
}  // namespace morvek::testing
