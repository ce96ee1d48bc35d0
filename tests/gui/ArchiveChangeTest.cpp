// The opened archive changes on disk while the window shows it: the window
// says so and reads it again, keeping the selected entries by name, and
// never shows or writes bytes read through the old catalogue.

#include <QFont>
#include <QTest>

#include <filesystem>

#include "WindowFixture.h"
#include "editing/EditMenu.h"
#include "formats/xarc/XArc.h"
#include "preview/BytesPreview.h"
#include "preview/TextPreview.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

class ArchiveChangeTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        // The length of 9 is given explicitly so the zero byte inside the name part and the byte
        // after it stay in the string instead of ending it there.
        archive_ = WriteArchive({{"aaa.txt", std::string("aaa.txt\0\x0f", 9) + "first"}, {"readme.txt", "read me"}});
        Open(archive_);
        SelectRows({1});
        // Later checks match this entry by name, so the test stops here unless the selection
        // really landed on readme.txt.
        ASSERT_EQ(RowName(Ui().CurrentRow()), "readme.txt");
    }

    // Another program puts a new archive in place, as editors do.
    void ReplaceArchive(const std::vector<XArcFixtureEntry>& entries)
    {
        WriteFile(dir_ / "new.xarc", BuildXArc(entries));
        // The rename swaps the file under the archive path in one step, so the path never holds a
        // half-written archive and the window sees a new file instead of a file written over in
        // place.
        fs::rename(dir_ / "new.xarc", archive_);
    }

    bool WaitForMessage(const std::string& text)
    {
        // Checks the recorded events every 20 ms for up to 5000 ms and runs the event loop in
        // between, so the window's watch on the file can fire.
        for (int waited = 0; waited < 5000; waited += 20) {
            for (const std::string& event : events.events)
                if (event == "message: " + text)
                    return true;
            QTest::qWait(20);
        }
        return false;
    }

    std::string ShownText() const { return Ui().BytesView()->Text()->toPlainText().toStdString(); }

    std::string archive_;
};

TEST_F(ArchiveChangeTest, IsReadAgainKeepingTheSelectionByName)
{
    // readme.txt moves from row 1 to row 2 and the count changes, so the selection can only
    // survive if it is matched by name.
    ReplaceArchive({{"zzz.txt", "z"}, {"other.txt", "o"}, {"readme.txt", "the new read me"}});
    ASSERT_TRUE(WaitForMessage("The archive 'a.xarc' changed on disk and was read again."))
        << ::testing::PrintToString(events.events);
    Settle();
    EXPECT_EQ(Ui().Archive().Count(), 3);
    EXPECT_EQ(RowName(Ui().CurrentRow()), "readme.txt");
    EXPECT_EQ(ShownText(), "the new read me");
}

TEST_F(ArchiveChangeTest, APreviewBeforeTheWindowNoticesShowsNoOtherEntrysBytes)
{
    // The old catalogue's place of readme.txt now lies in zzz.txt's bytes.
    ReplaceArchive({{"zzz.txt", std::string(100, 'z')}, {"readme.txt", "new"}});
    // The selection handler runs before the window hears of the change:
    // the stale read is refused, and then the window reads the archive again.
    form->ListView1Change();
    // Through the old catalogue, readme.txt's start and size fall inside zzz.txt's 100 'z' bytes,
    // so any 'z' in the preview means stale places were read.
    EXPECT_EQ(ShownText().find('z'), std::string::npos) << ShownText();
    ASSERT_TRUE(WaitForMessage("The archive 'a.xarc' changed on disk and was read again."));
    Settle();
    EXPECT_EQ(ShownText(), "new");
}

TEST_F(ArchiveChangeTest, AnEditBeforeTheWindowNoticesIsRefused)
{
    // As many entries as before, so that only the file itself tells.
    ReplaceArchive({{"zzz.txt", "z"}, {"readme.txt", "new"}});
    // The delete's question is answered yes, so a refusal can only come from the changed file.
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    EXPECT_EQ(events.events.back(), "message: The archive has changed since it was opened: open it again to change it.")
        << ::testing::PrintToString(events.events);
}

TEST_F(ArchiveChangeTest, WithUnsavedChangesTheWindowKeepsThemAndSaysSo)
{
    // Deleting first leaves an unsaved change in the window when the file is replaced.
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    ReplaceArchive({{"zzz.txt", "z"}});
    ASSERT_TRUE(WaitForMessage("The archive 'a.xarc' changed on disk. Your unsaved changes are kept; save them as "
                               "another archive."))
        << ::testing::PrintToString(events.events);
    EXPECT_EQ(Ui().Archive().Count(), 2) << "the deleted entry is still listed, to be saved or taken back";
    EXPECT_EQ(RowName(0), "aaa.txt");
    // Row 1, the deleted readme.txt, is drawn struck out.
    EXPECT_TRUE(Ui().Model().index(1, 0).data(Qt::FontRole).value<QFont>().strikeOut());
}

TEST_F(ArchiveChangeTest, SavingOverAReadOnlyArchiveAsksFirst)
{
    events.answers = {true};
    Ui().Edit().Delete1->trigger();
    Settle();
    // Read access only, for every class of user.
    fs::permissions(archive_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string original = ReadFile(archive_);
    // The read-only question is answered no first, and the file must stay byte for byte as it was.
    events.answers = {false};
    Ui().Edit().Savearchive1->trigger();
    Settle();
    EXPECT_EQ(events.events.back(), "confirm: Confirm: The archive 'a.xarc' is read-only. Change it anyway?");
    EXPECT_EQ(ReadFile(archive_), original);
    events.answers = {true};
    Ui().Edit().Savearchive1->trigger();
    Settle();
    EXPECT_NE(ReadFile(archive_), original);
}

}  // namespace
}  // namespace morvek::testing

#include <QTreeView>

#include "browser/EntryBrowser.h"
#include "browser/FolderTreeModel.h"

namespace morvek::testing {
namespace {

class HostileNamesWindowTest : public WindowTest {};

TEST_F(HostileNamesWindowTest, ExpandingEveryFolderOfAVeryDeepNameKeepsTheWindow)
{
    // 30000 levels, each one 'd' and a backslash, give a name of 60000 characters before file.txt.
    std::string deep;
    for (int level = 0; level < 30000; ++level)
        deep += "d\\";
    form->show();
    Open(WriteArchive({{deep + "file.txt", "x"}, {"top.txt", "t"}}));
    QTreeView* pane = Ui().Browser().FolderPane();
    pane->setCurrentIndex(pane->model()->index(0, 0));
    pane->setFocus();
    // In a QTreeView the asterisk key expands every folder below the current one.
    QTest::keyClick(pane, Qt::Key_Asterisk);
    Settle();
    int depth = 0;
    // Follows the first child down, counting each level that still has rows.
    for (QModelIndex index = pane->model()->index(0, 0); pane->model()->rowCount(index) > 0;
         index = pane->model()->index(0, 0, index))
        ++depth;
    // The tree stops at FolderTree::kDeepestFolder levels however deep the name goes.
    EXPECT_EQ(depth, static_cast<int>(FolderTree::kDeepestFolder));
}

TEST_F(HostileNamesWindowTest, AHugeNameShowsItsStartAndAnEllipsis)
{
    // 8 << 20 is 8388608 backslashes followed by "n".
    Open(WriteArchive({{std::string(8 << 20, '\\') + "n", "x"}}));
    const QString shown = Ui().Model().index(0, 0).data().toString();
    // 1025 characters: the first 1024 of the name, then a single U+2026 ellipsis.
    EXPECT_EQ(shown.size(), 1025);
    EXPECT_EQ(shown.back(), QChar(0x2026));
}

}  // namespace
}  // namespace morvek::testing
