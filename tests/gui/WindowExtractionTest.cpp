// Extraction from the window: folders made on request, the replace question
// with its "for all" check box, Cancel in the progress dialog, and the
// summary at the end.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>

#include "WindowFixture.h"
#include "qtsupport/QtUserEvents.h"
#include "support/TreeSnapshot.h"
#include "window/CloseOnSessionEnd.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

// Adds helpers for answering modal dialogs, finding the summary dialog and generating large
// archives.
class ExtractionTest : public WindowTest {
protected:
    // Answers each modal dialog of type T that appears while the test runs.
    template <class T> void AnswerEach(std::function<void(T*)> answer)
    {
        // The timer is parented to the form, so it is destroyed with the form at TearDown. Because
        // a modal dialog runs its own event loop, the timer keeps firing while the dialog waits.
        // The answer is called on every 5 ms tick while the dialog stays active, so it must close
        // the dialog, or it is called again.
        auto* timer = new QTimer(form.get());
        QObject::connect(timer, &QTimer::timeout, [answer] {
            // Other modal dialogs fail the cast and are left alone.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
                answer(dialog);
        });
        timer->start(5);
    }

    // Found by object name among the form's children, so this is null when no summary was made.
    QDialog* Summary() const { return form->findChild<QDialog*>(QStringLiteral("ExtractionSummary")); }

    // Names run e0 to e(count-1) and every entry holds "new"; a count of 3 gives e0, e1 and e2.
    std::vector<XArcFixtureEntry> ManyEntries(int count)
    {
        std::vector<XArcFixtureEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({"e" + std::to_string(i), "new"});
        return entries;
    }
};

TEST_F(ExtractionTest, WithFoldersMakesTheFoldersAndGoesOnAfterAFailedEntry)
{
    form->show();
    Open(WriteArchive({{"data\\levels\\level01.dat", "level"}, {"bad\\..\\..\\up.txt", "x"}, {"top.txt", "top"}}));
    SelectRows({0, 1, 2});
    TempDir out;
    // A plain file named "data" stands where the command must create a folder, so the nested entry
    // fails while the others go on.
    WriteFile(out / "data", "a file where a folder is asked for");
    fs::create_directory(out.Path() / "data2");
    dialogs.folderAnswers.push_back(out.Path().string());
    EXPECT_EQ(Ui().ExtractWithFolders1()->shortcut().toString().toStdString(), "Ctrl+E");
    Ui().ExtractWithFolders1()->trigger();
    EXPECT_EQ(ReadFile(out / "top.txt"), "top");
    EXPECT_EQ(ReadFile(out / "data"), "a file where a folder is asked for");
    EXPECT_EQ(Panel(2), "Done");  // refused entries do not stop the plain "Done"
    ASSERT_NE(Summary(), nullptr);
    const auto* problems = Summary()->findChild<QPlainTextEdit*>(QStringLiteral("Problems"));
    ASSERT_NE(problems, nullptr);
    const std::string listed = problems->toPlainText().toStdString();
    // The problem list gives each entry's name followed by ": ".
    EXPECT_NE(listed.find("data\\levels\\level01.dat: "), std::string::npos) << listed;
    EXPECT_NE(listed.find("bad\\..\\..\\up.txt: "), std::string::npos) << listed;

    // With the blocking file gone, the same command creates data and then levels.
    fs::remove(out.Path() / "data");
    dialogs.folderAnswers.push_back(out.Path().string());
    Ui().ExtractWithFolders1()->trigger();
    EXPECT_EQ(ReadFile(out / "data/levels/level01.dat"), "level");
}

TEST_F(ExtractionTest, ThePlainCommandStillNeedsTheFoldersToExist)
{
    form->show();
    Open(WriteArchive({{"data\\levels\\level01.dat", "level"}, {"top.txt", "top"}}));
    SelectRows({0, 1});
    TempDir out;
    dialogs.folderAnswers.push_back(out.Path().string());
    // Cleared so that only the extraction's own messages are counted.
    events.events.clear();
    Ui().Extract1()->trigger();
    ASSERT_EQ(events.events.size(), 1u);
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(events.events[0].rfind("message: Cannot create file \"", 0), 0u) << events.events[0];
    // The first row fails to get its folder, and top.txt, the next row, is not written either: the
    // plain command stops at the first failure.
    EXPECT_FALSE(fs::exists(out.Path() / "data"));
    EXPECT_FALSE(fs::exists(out.Path() / "top.txt"));
    EXPECT_EQ(Panel(2), "");
}

TEST_F(ExtractionTest, OneAnswerWithTheCheckBoxEndsTheQuestions)
{
    // Real desktop events replace the recorded ones, so the replace question appears as a
    // QMessageBox that AnswerEach can reach.
    app::QtUserEvents desktop(form.get());
    const ScopedUserEvents scope(desktop);
    form->show();
    Open(WriteArchive(ManyEntries(10000)));
    TempDir out;
    // Every one of the 10000 entries collides with an existing file holding "old".
    for (int i = 0; i < 10000; ++i)
        WriteFile(out / ("e" + std::to_string(i)), "old");
    Ui().ListView1()->selectAll();
    Settle();
    int questions = 0;
    AnswerEach<QMessageBox>([&questions](QMessageBox* box) {
        ++questions;
        EXPECT_EQ(box->windowTitle().toStdString(), "Confirm");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text().toStdString(), "Do the same for all remaining files");
        EXPECT_FALSE(box->checkBox()->isChecked());
        // Ticking the box and then pressing No applies No to every remaining file. A count of one
        // proves no further question was asked, and the unchanged tree proves nothing was
        // overwritten.
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::No)->click();
    });
    dialogs.folderAnswers.push_back(out.Path().string());
    const TreeSnapshot before = SnapshotTree(out.Path());
    Ui().Extract1()->trigger();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(SnapshotTree(out.Path()), before);
    EXPECT_EQ(Panel(2), "Done");
}

TEST_F(ExtractionTest, CancelInTheProgressDialogStopsBetweenEntriesAndLeavesNoTemporaryFile)
{
    form->show();
    Open(WriteArchive(ManyEntries(20000)));
    Ui().ListView1()->selectAll();
    Settle();
    TempDir out;
    // Cancel as soon as the dialog exists, shown or not yet shown.
    auto* timer = new QTimer(form.get());
    // findChild also finds a dialog that is not yet shown, so the cancel can land before the
    // dialog appears.
    QObject::connect(timer, &QTimer::timeout, [this] {
        if (auto* progress = form->findChild<QProgressDialog*>())
            progress->cancel();
    });
    timer->start(1);
    dialogs.folderAnswers.push_back(out.Path().string());
    Ui().Extract1()->trigger();
    std::size_t files = 0;
    for (const auto& [path, what] : SnapshotTree(out.Path())) {
        // The file name must not start with ".morvek-", so no temporary file is left behind.
        EXPECT_EQ(fs::path(path).filename().string().rfind(".morvek-", 0), std::string::npos) << path;
        // Each file that exists holds the full content, so the cancel stopped between entries, not
        // inside one.
        EXPECT_EQ(what, "file: new");
        ++files;
    }
    // Fewer than 20000 files proves the cancel took effect before the end.
    EXPECT_LT(files, 20000u);
    EXPECT_EQ(Panel(2), "");
    ASSERT_NE(Summary(), nullptr);
}

TEST_F(WindowTest, ASignalToStopClosesTheWindowAndSavesItsSettings)
{
    form->show();
    Settle();
    // The signals are handled while this object lives.
    const app::CloseOnSessionEnd closing(form.get());
    for (int signal : {SIGTERM, SIGHUP}) {
        // Removed first, so a Width= key found afterwards was written by this signal's close.
        fs::remove(SettingsPath());
        // Shown again because the previous signal closed it.
        form->show();
        std::raise(signal);
        // Waits up to 100 rounds of 10 ms, about a second, for the close to arrive through the
        // event loop.
        for (int i = 0; i < 100 && form->isVisible(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(form->isVisible()) << signal;
        EXPECT_NE(ReadFile(SettingsPath()).find("Width="), std::string::npos) << signal;
    }
}

}  // namespace
}  // namespace morvek::testing
