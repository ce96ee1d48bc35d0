// An archive against another as the list's rows: each entry's status, and
// the other archive's own entries as rows that the filter and the folder
// choose by their names as they choose the archive's entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/EntryComparison.h"
#include "fixtures/XArcBuilder.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

class EntryComparisonTest : public ::testing::Test {
protected:
    // Builds two archives. same.txt is unchanged, the bytes of "a\old name.txt" reappear as "a\new
    // name.txt", "a\added.txt" is new and four old entries are gone. It then diffs old against
    // new. The catalogues are kept as members because Shown looks names up in them.
    void SetUp() override
    {
        const std::string oldPath = dir_ / "old.xarc", newPath = dir_ / "new.xarc";
        WriteFile(oldPath, BuildXArc({{"same.txt", "s"},
                                      {"a\\gone.txt", "1"},
                                      {"a/sub/deep.txt", "22"},
                                      {"b\\gone.bin", "333"},
                                      {"root.txt", "4444"},
                                      {"a\\old name.txt", "moved"}}));
        WriteFile(newPath, BuildXArc({{"same.txt", "s"}, {"a\\new name.txt", "moved"}, {"a\\added.txt", "new"}}));
        LoadedCatalogue before = LoadCatalogue(oldPath), after = LoadCatalogue(newPath);
        ASSERT_TRUE(before.catalogue && after.catalogue);
        old_ = std::move(*before.catalogue);
        new_ = std::move(*after.catalogue);
        const Result<ArchiveDifferences> found = DiffArchives({old_, oldPath, "old"}, {new_, newPath, "new"}, {});
        ASSERT_TRUE(found) << found.Reason();
        differences_ = *found;
    }

    // The names of the rows shown, the archive's own first.
    std::vector<std::string> Shown(const EntryComparison& rows, const std::vector<std::uint8_t>& shown) const
    {
        std::vector<std::string> names;
        for (std::int32_t entry = 0; entry < rows.RowEntryCount(); ++entry)
            if (shown.empty() || shown[static_cast<std::size_t>(entry)])
                names.emplace_back(rows.IsOwn(entry) ? new_.FileName(static_cast<std::size_t>(entry))
                                                     : old_.FileName(static_cast<std::size_t>(rows.OtherIndex(entry))));
        return names;
    }

    TempDir dir_;
    TXArc old_, new_;
    ArchiveDifferences differences_;
};

TEST_F(EntryComparisonTest, EveryRowHasTheTextOfItsStatus)
{
    const EntryComparison rows(new_, old_, differences_);
    // The 3 own rows come first, then the 4 old entries that are gone. The renamed old entry gets
    // no row of its own; its status sits on its new name instead.
    ASSERT_EQ(rows.RowEntryCount(), 3 + 4);
    const char* const statuses[] = {
        "", "renamed from 'a\\old name.txt'", "added", "removed", "removed", "removed", "removed"};
    for (std::int32_t entry = 0; entry < rows.RowEntryCount(); ++entry)
        EXPECT_EQ(rows.StatusText(entry), statuses[entry]) << entry;
    // Statuses order by their text. "" sorts before "added", and "renamed..." sorts after
    // "removed" because 'n' follows 'm' at the third letter.
    EXPECT_LT(rows.CompareStatus(0, 2), 0) << "as the texts compare";
    EXPECT_GT(rows.CompareStatus(1, 3), 0);
    EXPECT_FALSE(rows.ChangedFrom(1)) << "a rename is no change of bytes";
}

TEST_F(EntryComparisonTest, TheOtherArchivesRowsFollowTheFilterAndTheFolderByTheirNames)
{
    const EntryComparison rows(new_, old_, differences_);
    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        std::string pattern;
        std::string folder;  // as the folder pane names it
        bool directOnly;
        bool differencesOnly;
        Names shown;
    } cases[] = {
        {"every row",
         "",
         "",
         false,
         false,
         {"same.txt", "a\\new name.txt", "a\\added.txt", "a\\gone.txt", "a/sub/deep.txt", "b\\gone.bin", "root.txt"}},
        {"differences only",
         "",
         "",
         false,
         true,
         {"a\\new name.txt", "a\\added.txt", "a\\gone.txt", "a/sub/deep.txt", "b\\gone.bin", "root.txt"}},
        {"a folder and those below, \"/\" read as \"\\\"",
         "",
         "a",
         false,
         false,
         {"same.txt", "a\\new name.txt", "a\\added.txt", "a\\gone.txt", "a/sub/deep.txt"}},
        {"a folder's own entries",
         "",
         "a",
         true,
         false,
         {"same.txt", "a\\new name.txt", "a\\added.txt", "a\\gone.txt"}},
        {"the root's own entries", "", "", true, false, {"same.txt", "a\\new name.txt", "a\\added.txt", "root.txt"}},
        {"a pattern", "*.bin", "", false, false, {"same.txt", "a\\new name.txt", "a\\added.txt", "b\\gone.bin"}},
        {"a folder of another letter case", "", "A", false, false, {"same.txt", "a\\new name.txt", "a\\added.txt"}},
    };
    for (const auto& [what, pattern, folder, directOnly, differencesOnly, shown] : cases) {
        EntryFilter filter;
        filter.pattern = pattern;
        // filter.folder only says whether a folder is chosen; the folder's name reaches RowsShown
        // separately.
        filter.folder = folder.empty() ? 0 : 1;
        filter.directOnly = directOnly;
        // The archive's own rows stand for what the filter chose of them.
        const std::vector<std::uint8_t> own =
            filter.ShowsEveryEntry() ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(3, 1);
        // When the filter shows everything, an empty vector keeps every own row; otherwise three
        // 1s mark all own rows chosen. That is why the own names lead every case except
        // differences only, where same.txt drops out. The old entries' rows then follow the folder
        // by name and letter case, so "A" keeps none of them. Without directOnly, "a" also keeps
        // "a/sub/deep.txt".
        EXPECT_EQ(Shown(rows, rows.RowsShown(own, filter, folder, differencesOnly)), shown) << what;
    }
}

}  // namespace
}  // namespace morvek
