// The opened archive changes on disk while the window shows it: the window
// says so and reads it again, keeping the selected entries by name, and
// never shows or writes bytes read through the old catalogue.

#include <QTest>

#include <filesystem>

#include "BytesPreview.h"
#include "TextPreview.h"
#include "WindowFixture.h"
#include "formats/xarc/XArc.h"

namespace morvek::testing {
namespace {

namespace fs = std::filesystem;

class ArchiveChangeTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        archive_ = WriteArchive({{"aaa.txt", std::string("aaa.txt\0\x0f", 9) + "first"}, {"readme.txt", "read me"}});
        Open(archive_);
        SelectRows({1});
        ASSERT_EQ(RowName(Ui().CurrentRow()), "readme.txt");
    }

    // Another program puts a new archive in place, as editors do.
    void ReplaceArchive(const std::vector<XArcFixtureEntry>& entries)
    {
        WriteFile(dir_ / "new.xarc", BuildXArc(entries));
        fs::rename(dir_ / "new.xarc", archive_);
    }

    bool WaitForMessage(const std::string& text)
    {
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
    ReplaceArchive({{"readme.txt", "the new read me, now first"}});
    // The selection handler runs before the window hears of the change.
    form->ListView1Change();
    EXPECT_NE(ShownText().rfind("aaa.txt", 0), 0u) << ShownText();
    EXPECT_NE(ShownText().rfind("he new", 0), 0u) << ShownText();
}

}  // namespace
}  // namespace morvek::testing
