/*
 * Checks how an archive catalogue is read. Each fixture test writes bytes from the fixture helpers
 * or ByteWriter into one file in a temporary directory. It reads that file with ReadXArc into a
 * single reused TXArc. It then compares the header fields, entry names, sizes and the messages
 * that RecordingEvents captured. EntryType and EntryStem splitting are checked too, along with
 * LoadCatalogue, which returns notices and a reason instead of raising events.
 */
#include <gtest/gtest.h>

#include "_MyFunc/ByteWriter.h"
#include "fixtures/XArcBuilder.h"
#include "formats/xarc/XArc.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using namespace morvek::testing;

class ReadXArcTest : public ::testing::Test {
protected:
    // Writes the bytes to a file and reads its catalogue.
    bool Read(const std::string& bytes)
    {
        // Each call overwrites the same path, so a second Read in one test replaces the file the
        // first one read.
        WriteFile(path_, bytes);
        return ReadXArc(path_, archive, PresentAfterCall{});
    }

    // Lists FileName for every entry index in order, so a test can compare a whole catalogue in
    // one expectation.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < archive.Entries.size(); ++i)
            names.emplace_back(archive.FileName(i));
        return names;
    }

    TempDir dir_;
    // Built from dir_, which must stay declared first because members are initialised in
    // declaration order.
    std::string path_ = dir_ / "test.xarc";
    RecordingEvents events;
    TXArc archive;
};

TEST_F(ReadXArcTest, ReadsHeaderAndRecordsInFileOrder)
{
    // Header arguments 7, 2, 40 come back as Unknown, FilesCount and BaseOffset, and each record
    // gives a name, Size and Unknown; the empty second name still counts as a record.
    const std::string bytes = XArcHeader(7, 2, 40) + XArcRecord("a\\b.xmg", 10, -3) + XArcRecord("", 0, 99);
    EXPECT_TRUE(Read(bytes));
    EXPECT_EQ(archive.Unknown, 7);
    EXPECT_EQ(archive.FilesCount, 2);
    EXPECT_EQ(archive.BaseOffset, 40);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a\\b.xmg", ""}));
    EXPECT_EQ(archive.Entries[0].Size, 10);
    EXPECT_EQ(archive.Entries[0].Unknown, -3);
    EXPECT_EQ(archive.Entries[1].Unknown, 99);
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ReadXArcTest, AnEmptyFileGivesAnEmptyCatalogueWithoutMessage)
{
    EXPECT_TRUE(Read(""));
    EXPECT_EQ(archive.FilesCount, 0);
    EXPECT_EQ(archive.BaseOffset, 0);
    EXPECT_TRUE(archive.Entries.empty());
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ReadXArcTest, AZeroOrNegativeFilesCountReadsNoRecord)
{
    // Every file holds a trailing record that must not be read while the count is zero or
    // negative, INT32_MIN included; the archive is reused, so each read must also empty Entries.
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        EXPECT_TRUE(Read(XArcHeader(0, count, 12) + XArcRecord("x", 1, 1)));
        EXPECT_EQ(archive.FilesCount, count);
        EXPECT_TRUE(archive.Entries.empty());
    }
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ReadXArcTest, ACatalogueCutShortIsReportedAndKeepsWhatWasRead)
{
    // The header claims five records but only three follow: those three are kept, the read still
    // succeeds, and one message names both counts.
    const std::string bytes =
        XArcHeader(0, 5, 0) + XArcRecord("a", 1, 0) + XArcRecord("b", 2, 0) + XArcRecord("c", 3, 0);
    EXPECT_TRUE(Read(bytes));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(events.events,
              std::vector<std::string>{"message: Error. Wrong FilesCount. FilesCount: 5 Real files count 3"});
}

TEST_F(ReadXArcTest, AHugeFilesCountWithATinyFileAllocatesNothingLarge)
{
    EXPECT_TRUE(Read(XArcHeader(0, INT32_MAX, 0) + XArcRecord("only", 4, 0)));
    EXPECT_EQ(archive.Entries.size(), 1u);
    // A capacity under 16 shows the reader does not reserve space from the header's INT32_MAX
    // count.
    EXPECT_LT(archive.Entries.capacity(), 16u);
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(ReadXArcTest, ShortHeaderFieldsFillFromTheLowByte)
{
    // Eight bytes: FilesCount from bytes 4..7, BaseOffset gets nothing.
    EXPECT_TRUE(Read(ByteWriter().I32(1).U8(0x02).U8(0x01).Bytes()));
    EXPECT_EQ(archive.Unknown, 1);
    // After the four bytes of Unknown, 0x02 then 0x01 fill FilesCount low byte first, giving
    // 0x0102 = 258, the count quoted in the message; no bytes are left for any record.
    EXPECT_EQ(archive.FilesCount, 0x0102);
    EXPECT_EQ(archive.BaseOffset, 0);
    EXPECT_EQ(events.events,
              std::vector<std::string>{"message: Error. Wrong FilesCount. FilesCount: 258 Real files count 0"});
}

TEST_F(ReadXArcTest, AShortRecordFieldKeepsItsMissingHighBytesZero)
{
    EXPECT_TRUE(Read(XArcHeader(0, 1, 0) + ByteWriter().Raw("n").U8(0).U8(0x34).U8(0x12).Bytes()));
    ASSERT_EQ(archive.Entries.size(), 1u);
    // The name "n" and its zero end are followed by 0x34 0x12, which fill Size low byte first as
    // 0x1234; no byte is left for Unknown, so it stays zero.
    EXPECT_EQ(archive.Entries[0].Size, 0x1234);
    EXPECT_EQ(archive.Entries[0].Unknown, 0);
}

TEST_F(ReadXArcTest, ANameCutOffByTheEndOfTheFileEndsThere)
{
    EXPECT_TRUE(Read(XArcHeader(0, 2, 0) + "unterminated"));
    // A name with no zero end runs to the end of the file and still makes one record, with Size
    // zero, against the two claimed.
    EXPECT_EQ(Names(), std::vector<std::string>{"unterminated"});
    EXPECT_EQ(archive.Entries[0].Size, 0);
    EXPECT_EQ(events.events,
              std::vector<std::string>{"message: Error. Wrong FilesCount. FilesCount: 2 Real files count 1"});
}

TEST_F(ReadXArcTest, NamesLongerThanTheReadBlockSurviveWhole)
{
    const std::string longName(3'000'000, 'q');
    // A three-million-byte name must come back whole, and the record after it must still line up,
    // its Size 2 matching the content "yz".
    EXPECT_TRUE(Read(BuildXArc({{longName, "x"}, {"next.tm", "yz"}})));
    EXPECT_EQ(Names(), (std::vector<std::string>{longName, "next.tm"}));
    EXPECT_EQ(archive.Entries[1].Size, 2);
}

TEST_F(ReadXArcTest, AFileThatCannotBeOpenedLeavesTheCatalogueAsItWas)
{
    ASSERT_TRUE(Read(BuildXArc({{"kept", "1"}})));
    // Neither a missing file nor the directory itself can be opened; both return false and leave
    // the earlier catalogue untouched.
    EXPECT_FALSE(ReadXArc(dir_ / "missing.xarc", archive, PresentAfterCall{}));
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
    EXPECT_FALSE(ReadXArc(dir_.Path().string(), archive, PresentAfterCall{}));
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

TEST_F(ReadXArcTest, ReadingTwiceGivesTheSameCatalogue)
{
    const std::string bytes = BuildXArc({{"one", "1"}, {"two", "22"}});
    ASSERT_TRUE(Read(bytes));
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
    // Names holds every name joined without separators, so "onetwo" shows that the second read
    // replaced the first rather than appending to it.
    EXPECT_EQ(archive.Names, "onetwo");
}

TEST(EntryType, TakesTheLastDotUnlessAFolderOrDriveFollows)
{
    // The type runs from the last dot to the end, dot included, and the stem is what comes before
    // it; a backslash or colon after the last dot gives no type and a whole-name stem.
    const struct {
        std::string name, type, stem;
    } cases[] = {
        {"pic.xmg", ".xmg", "pic"},
        {"a\\b\\PIC.XMG", ".XMG", "a\\b\\PIC"},
        {"arch.tar.gz", ".gz", "arch.tar"},
        {"dir.d\\file", "", "dir.d\\file"},
        {"c.d:stream", "", "c.d:stream"},
        {"", "", ""},
        {"noext", "", "noext"},
        {"trailing.", ".", "trailing"},
        {".hidden", ".hidden", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryType(c.name), c.type) << c.name;
        EXPECT_EQ(EntryStem(c.name), c.stem) << c.name;
    }
}

TEST_F(ReadXArcTest, LoadCatalogueGivesTheCatalogueOrWhyItCouldNotBeRead)
{
    WriteFile(path_, XArcHeader(0, 3, 0) + XArcRecord("only", 4, 0));
    const LoadedCatalogue loaded = LoadCatalogue(path_);
    const Result<TXArc>& cutShort = loaded.catalogue;
    // A catalogue cut short still loads: one entry, an empty reason, partlyRead false, and the
    // count mismatch as a single Message notice instead of an event.
    ASSERT_TRUE(cutShort);
    EXPECT_EQ(cutShort->Count(), 1);
    EXPECT_EQ(cutShort->FileName(0), "only");
    EXPECT_TRUE(cutShort.Reason().empty());
    EXPECT_FALSE(loaded.partlyRead);
    EXPECT_EQ(
        loaded.notices.Items(),
        (std::vector<Notice>{{Notice::Kind::Message, "Error. Wrong FilesCount. FilesCount: 3 Real files count 1", 1}}));

    const std::string missing = dir_ / "missing.xarc";
    for (const std::string& path : {missing, dir_.Path().string()}) {
        const LoadedCatalogue loaded = LoadCatalogue(path);
        const Result<TXArc>& unreadable = loaded.catalogue;
        EXPECT_FALSE(unreadable);
        EXPECT_FALSE(loaded.partlyRead);
        EXPECT_TRUE(loaded.notices.Empty());
        // On failure the reason starts with "Cannot open file " and the quoted path, and ends with
        // a period; no notices are given.
        EXPECT_EQ(unreadable.Reason().rfind("Cannot open file \"" + path + "\". ", 0), 0u) << unreadable.Reason();
        EXPECT_EQ(unreadable.Reason().back(), '.');
    }
    EXPECT_TRUE(events.events.empty()) << "the core told somebody itself";
}

}  // namespace
}  // namespace morvek
