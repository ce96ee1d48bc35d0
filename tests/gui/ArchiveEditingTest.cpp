// The window's plan of changes, without the window: the catalogue the list
// shows while changes wait must still lead every unchanged entry to its own
// bytes in the archive file, whatever was removed before it.

#include <gtest/gtest.h>

#include "document/ArchiveEditing.h"
#include "fixtures/XArcBuilder.h"
#include "support/Succeeded.h"
#include "support/TempDir.h"

namespace morvek::testing {
namespace {

using namespace morvek::fixtures;

class ArchiveEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.Path() / "a.xarc";
        WriteFile(path_, BuildXArc({{"one.txt", "first"}, {"two.txt", "second!"}, {"three.txt", "third"}}));
        editing_.ArchiveOpened(path_, 3);
    }

    // What the planned catalogue says the entry's bytes are, read from the file.
    std::string BytesInFile(const TXArc& planned, std::size_t entry) const
    {
        return ReadFile(path_).substr(static_cast<std::size_t>(planned.Entries[entry].Start),
                                      static_cast<std::size_t>(planned.Entries[entry].Size));
    }

    TempDir dir_;
    std::string path_;
    app::ArchiveEditing editing_;
};

TEST_F(ArchiveEditingTest, ThePlannedCatalogueKeepsUnchangedEntriesOnTheirBytes)
{
    EXPECT_FALSE(editing_.HasChanges());
    const std::string added = dir_.Path() / "new.bin";
    WriteFile(added, "fresh");

    ASSERT_TRUE(Succeeded(editing_.Remove({0})));
    // A deleted entry stays listed where it was until the save: "two.txt"
    // is still entry 1.
    ASSERT_TRUE(Succeeded(editing_.Rename(1, "docs/two.txt")));
    ASSERT_TRUE(Succeeded(editing_.AddFile("new.bin", added)));
    EXPECT_TRUE(editing_.HasChanges());

    const TXArc planned = editing_.PlannedCatalogue();
    ASSERT_EQ(planned.Count(), 4);
    EXPECT_EQ(planned.FilesCount, 4);
    EXPECT_EQ(planned.FileName(0), "one.txt");
    EXPECT_EQ(planned.FileName(1), "docs\\two.txt");
    EXPECT_EQ(planned.FileName(2), "three.txt");
    EXPECT_EQ(planned.FileName(3), "new.bin");
    EXPECT_EQ(planned.Entries[3].Size, 5);
    EXPECT_EQ(BytesInFile(planned, 0), "first");  // a deleted entry's bytes are in the file till the save
    EXPECT_EQ(BytesInFile(planned, 1), "second!");
    EXPECT_EQ(BytesInFile(planned, 2), "third");
    using Mark = app::ArchiveEditing::Mark;
    EXPECT_EQ(editing_.ChangedEntries(), (std::vector<std::uint8_t>{Mark::Deleted, Mark::Changed, Mark::Unchanged,
                                                                    Mark::Changed}));
    EXPECT_TRUE(editing_.IsDeleted(0));
    EXPECT_FALSE(editing_.IsDeleted(1));
    EXPECT_FALSE(editing_.HoldsUnsavedBytes(0));
    EXPECT_FALSE(editing_.HoldsUnsavedBytes(1));  // renamed: its bytes are in the file
    EXPECT_FALSE(editing_.HoldsUnsavedBytes(2));
    EXPECT_TRUE(editing_.HoldsUnsavedBytes(3));
    EXPECT_EQ(editing_.PlannedName(1), "docs\\two.txt");
    EXPECT_TRUE(editing_.Rename(0, "again.txt").Failed()) << "a deleted entry waits for the save or Undo";
    EXPECT_TRUE(Succeeded(editing_.Remove({0, 2})));  // deleted already: only "three.txt" goes now
    EXPECT_TRUE(editing_.IsDeleted(2));

    ASSERT_TRUE(Succeeded(editing_.SaveTo(path_)));
    EXPECT_FALSE(editing_.HasChanges());
}

// A file added and deleted again was never in the archive: it leaves the
// list at once, while the archive's own deleted entries stay, replaced or not.
TEST_F(ArchiveEditingTest, ADeletedEntryIsListedWithTheArchivesBytesAndAnAddedOneGoes)
{
    const std::string file = dir_.Path() / "longer.bin";
    WriteFile(file, "a good deal longer");
    ASSERT_TRUE(Succeeded(editing_.AddFile("new.bin", file)));
    ASSERT_TRUE(Succeeded(editing_.Replace(1, file)));
    ASSERT_TRUE(Succeeded(editing_.Remove({1, 3})));
    const TXArc planned = editing_.PlannedCatalogue();
    ASSERT_EQ(planned.Count(), 3);
    EXPECT_EQ(planned.FileName(1), "two.txt");
    EXPECT_EQ(BytesInFile(planned, 1), "second!");
    EXPECT_FALSE(editing_.HoldsUnsavedBytes(1)) << "its replacement goes with it";
    EXPECT_EQ(planned.FileName(2), "three.txt");
}

TEST_F(ArchiveEditingTest, RefusedChangesChangeNothing)
{
    const std::string before = ReadFile(path_);
    EXPECT_TRUE(editing_.Remove({0, 7}).Failed());  // one entry that is not there: none go
    EXPECT_TRUE(editing_.Rename(1, "..\\up.txt").Failed());
    EXPECT_TRUE(editing_.Replace(5, path_).Failed());
    EXPECT_TRUE(editing_.AddFile("missing.bin", dir_.Path() / "missing.bin").Failed());
    EXPECT_FALSE(editing_.HasChanges());
    EXPECT_EQ(editing_.PlannedCatalogue().Count(), 3);
    EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(ArchiveEditingTest, AnArchiveThatChangedSinceItWasOpenedIsNotEdited)
{
    WriteFile(path_, BuildXArc({{"one.txt", "first"}}));
    const Result<void> problem = editing_.Remove({0});
    ASSERT_TRUE(problem.Failed());
    EXPECT_EQ(problem.Reason(), "The archive has changed since it was opened: open it again to change it.");
    EXPECT_FALSE(editing_.HasChanges());
}

}  // namespace
}  // namespace morvek::testing
