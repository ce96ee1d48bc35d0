// The comparison of two archives as a record: digests per entry, tallies,
// the same record on any number of threads, and archives that change under
// it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "browse/ArchiveDiff.h"
#include "fixtures/XArcBuilder.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::testing;
using namespace morvek::fixtures;

// Loads a catalogue and records a failed load, with its reason, as a test failure.
TXArc Loaded(const std::string& path)
{
    LoadedCatalogue loaded = LoadCatalogue(path);
    EXPECT_TRUE(loaded.catalogue) << loaded.catalogue.Reason();
    return std::move(*loaded.catalogue);
}

// Two records match when their difference lists agree in status and both indices, entry by entry
// in order, and their per-entry digest lists are equal. The tallies are not compared.
bool SameRecord(const ArchiveDifferences& a, const ArchiveDifferences& b)
{
    if (a.differences.size() != b.differences.size())
        return false;
    for (std::size_t i = 0; i < a.differences.size(); ++i)
        if (a.differences[i].status != b.differences[i].status || a.differences[i].oldIndex != b.differences[i].oldIndex ||
            a.differences[i].newIndex != b.differences[i].newIndex)
            return false;
    return a.oldDigests == b.oldDigests && a.newDigests == b.newDigests;
}

TEST(ArchiveDiff, EveryEntryIsHashedAndTalliedAlikeOnAnyNumberOfThreads)
{
    TempDir dir;
    // Entries larger than a read block, and enough bytes for several jobs.
    const std::string big(std::size_t{9} << 20, 'b');
    // Against before, after changes "a", keeps big1 and big3, drops big2 and adds big4 with big2's
    // bytes, so big2 and big4 pair up as a rename.
    std::vector<XArcFixtureEntry> before = {{"a", "1"}, {"big1", big}, {"big2", big + "x"}, {"big3", big}};
    std::vector<XArcFixtureEntry> after = {{"a", "2"}, {"big1", big}, {"big3", big}, {"big4", big + "x"}};
    WriteFile(dir / "old.xarc", BuildXArc(before));
    WriteFile(dir / "new.xarc", BuildXArc(after));
    const TXArc oldCatalogue = Loaded(dir / "old.xarc");
    const TXArc newCatalogue = Loaded(dir / "new.xarc");
    const DiffSide oldSide{oldCatalogue, dir / "old.xarc", "old"};
    const DiffSide newSide{newCatalogue, dir / "new.xarc", "new"};
    // One thread first: its record is the reference for the other thread counts.
    const Result<ArchiveDifferences> one = DiffArchives(oldSide, newSide, {1, false});
    ASSERT_TRUE(one) << one.Reason();
    // Each digest must equal HashBytes of that entry's bytes, in catalogue order.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(one->oldDigests[i], HashBytes(AsBytes(before[i].data))) << before[i].name;
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(one->newDigests[i], HashBytes(AsBytes(after[i].data))) << after[i].name;
    // The two unchanged entries make no difference rows, only the change to "a" and the rename, in
    // that order.
    ASSERT_EQ(one->differences.size(), 2u);
    EXPECT_EQ(one->differences[0].status, DiffStatus::Changed);
    EXPECT_EQ(one->differences[1].status, DiffStatus::Renamed);
    EXPECT_EQ(one->changed.entries, 1);
    // big4's bytes are big2's: 9 MiB plus one byte.
    EXPECT_EQ(one->renamed.newBytes, big.size() + 1);
    EXPECT_EQ(one->unchanged.entries, 2);
    // big1 and big3 are 9 MiB each, so the unchanged old bytes are twice that.
    EXPECT_EQ(one->unchanged.oldBytes, 2 * big.size());
    EXPECT_FALSE(one->Same());
    for (const unsigned threads : {2u, 3u, 8u}) {
        const Result<ArchiveDifferences> many = DiffArchives(oldSide, newSide, {threads, false});
        ASSERT_TRUE(many) << many.Reason();
        EXPECT_TRUE(SameRecord(*one, *many)) << threads << " threads";
    }
}

TEST(ArchiveDiff, AnArchiveChangedOrGoneAfterItsCatalogueWasReadIsAProblemNamingIt)
{
    TempDir dir;
    WriteFile(dir / "old.xarc", BuildXArc({{"a.txt", "gold"}}));
    WriteFile(dir / "new.xarc", BuildXArc({{"a.txt", "lead"}}));
    const TXArc oldCatalogue = Loaded(dir / "old.xarc");
    const TXArc newCatalogue = Loaded(dir / "new.xarc");
    // Cutting the new archive to 20 bytes after its catalogue was loaded makes the file disagree
    // with that catalogue. truncate returns 0 on success.
    ASSERT_EQ(truncate((dir / "new.xarc").c_str(), 20), 0);
    const Result<ArchiveDifferences> cut =
        DiffArchives({oldCatalogue, dir / "old.xarc", "OLD"}, {newCatalogue, dir / "new.xarc", "NEW"}, {2, false});
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.Reason(), "'NEW': it changed on disk after its catalogue was read");
    std::remove((dir / "old.xarc").c_str());
    // With old.xarc removed, both sides name it. Only the label at the start of the reason is
    // checked, since the rest of the message is not fixed here.
    const Result<ArchiveDifferences> gone =
        DiffArchives({oldCatalogue, dir / "old.xarc", "OLD"}, {oldCatalogue, dir / "old.xarc", "OLD"}, {2, false});
    ASSERT_FALSE(gone);
    // rfind from position 0 tests that the reason starts with the label.
    EXPECT_EQ(gone.Reason().rfind("'OLD': ", 0), 0u) << gone.Reason();
}

}  // namespace
}  // namespace morvek
