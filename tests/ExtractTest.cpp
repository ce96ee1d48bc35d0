/*
 * Checks how ExtractToStream copies one archive entry into a stream, and how it refuses or throws
 * when the catalogue is bad. Each test writes archive bytes to a temporary file and reads its
 * catalogue into the fixture's TXArc with ReadXArc. It then extracts by index and compares the
 * copied bytes, the success flag, and the beeps and messages collected by RecordingEvents. Broken
 * catalogues are built by hand with XArcHeader and XArcRecord, so that sizes, starts and counts
 * can take values BuildXArc would not produce. TearDown also checks that no extraction left the
 * process in another working folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "_MyFunc/Errors.h"
#include "fixtures/XArcBuilder.h"
#include "formats/xarc/Extract.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using namespace morvek::testing;

class ExtractTest : public ::testing::Test {
protected:
    // Remembers the working folder so that TearDown can tell whether any call under test changed
    // it.
    void SetUp() override { startFolder_ = std::filesystem::current_path(); }
    void TearDown() override { EXPECT_EQ(std::filesystem::current_path(), startFolder_) << "working folder moved"; }

    // Replaces the archive file with these bytes and rereads its catalogue; a catalogue that fails
    // to read fails the test here.
    void UseArchive(const std::string& bytes)
    {
        WriteFile(archivePath_, bytes);
        ASSERT_TRUE(ReadXArc(archivePath_, archive, PresentAfterCall{}));
    }

    // Extracts into a fresh stream and returns whatever reached it, so a failed call still shows
    // whether bytes were written; success comes back through copied.
    std::string ToStream(std::int32_t index, bool& copied)
    {
        TMemoryStream stream;
        copied = ExtractToStream(index, archive, archivePath_, stream, PresentAfterCall{});
        return ToByteString(stream.Bytes());
    }

    TempDir dir_;
    // Initialised after dir_ because it is declared after it, which the use of dir_ here needs.
    std::string archivePath_ = dir_ / "a.xarc";
    std::filesystem::path startFolder_;
    // Collects each beep and message raised while the fixture lives as a string such as "beep", in
    // order.
    RecordingEvents events;
    TXArc archive;
};

// With sizes 10, 20 and 30, entry 2 begins 10 + 20 = 30 bytes after entry 0, so its 30 bytes come
// out only if the earlier sizes are summed.
TEST_F(ExtractTest, CopiesEachEntryFromBaseOffsetPlusTheEarlierSizes)
{
    UseArchive(BuildXArc({{"a", std::string(10, 'a')}, {"b", std::string(20, 'b')}, {"c", std::string(30, 'c')}}));
    bool copied = false;
    EXPECT_EQ(ToStream(0, copied), std::string(10, 'a'));
    EXPECT_TRUE(copied);
    EXPECT_EQ(ToStream(2, copied), std::string(30, 'c'));
    EXPECT_TRUE(copied);
    EXPECT_TRUE(events.events.empty());
}

TEST_F(ExtractTest, AnEmptyEntryCopiesNothingAndSucceeds)
{
    UseArchive(BuildXArc({{"empty", ""}, {"x", "x"}}));
    bool copied = false;
    EXPECT_EQ(ToStream(0, copied), "");
    EXPECT_TRUE(copied);
}

// The empty last entry starts exactly at the file's end; unlike a start past the end, this is a
// plain success with no message.
TEST_F(ExtractTest, AnEmptyLastEntryEndingTheArchiveIsCopiedNotReported)
{
    UseArchive(BuildXArc({{"x", "x"}, {"last", ""}}));
    bool copied = false;
    EXPECT_EQ(ToStream(1, copied), "");
    EXPECT_TRUE(copied);
    EXPECT_TRUE(events.events.empty());
}

// Copying starts at the stream's position 4 and overwrites: "456" becomes "NEW", the bytes after
// it stay, and the position ends at 4 + 3 = 7.
TEST_F(ExtractTest, WritesAtTheDestinationsPosition)
{
    UseArchive(BuildXArc({{"a", "NEW"}}));
    TMemoryStream stream;
    stream.Write("0123456789", 10);
    stream.SetPosition(4);
    EXPECT_TRUE(ExtractToStream(0, archive, archivePath_, stream, PresentAfterCall{}));
    EXPECT_EQ(ToByteString(stream.Bytes()), "0123NEW789");
    EXPECT_EQ(stream.Position(), 7);
}

TEST_F(ExtractTest, RefusesWithABeepWhenTheArchiveIsGoneOrTheIndexIsOutside)
{
    UseArchive(BuildXArc({{"a", "1"}}));
    bool copied = true;
    // With one entry, index 1 is one past the end; -1 and INT32_MAX probe both sides of the range.
    for (std::int32_t index : {-1, 1, INT32_MAX}) {
        ToStream(index, copied);
        EXPECT_FALSE(copied);
    }
    std::filesystem::remove(archivePath_);
    ToStream(0, copied);
    EXPECT_FALSE(copied);
    // One beep per refusal: three bad indices and the missing file.
    EXPECT_EQ(events.events, std::vector<std::string>(4, "beep"));
}

TEST_F(ExtractTest, AStartAtOrBeyondTheEndIsReportedWithPositionAndSize)
{
    // The expected message carries the start 1000 and the file's actual size.
    const std::string bytes = XArcHeader(0, 1, 1000) + XArcRecord("far", 4, 0);
    UseArchive(bytes);
    bool copied = true;
    EXPECT_EQ(ToStream(0, copied), "");
    EXPECT_FALSE(copied);
    EXPECT_EQ(events.events, std::vector<std::string>{"message: Error 1000 " + std::to_string(bytes.size())});
}

TEST_F(ExtractTest, DataRunningPastTheEndRaisesAReadErrorAfterCopyingWhatIsThere)
{
    // Only "abc" follows the record, far fewer than the 100 bytes it claims, so the three present
    // bytes are copied before the read error.
    UseArchive(XArcHeader(0, 1, 22) + XArcRecord("a", 100, 0) + "abc");
    TMemoryStream stream;
    EXPECT_THROW(ExtractToStream(0, archive, archivePath_, stream, PresentAfterCall{}), EReadError);
    EXPECT_EQ(ToByteString(stream.Bytes()), "abc");
}

TEST_F(ExtractTest, SizesSummingPastThirtyTwoBitsRaiseIntegerOverflow)
{
    // With the data base at 30, entry 1 already starts at 30 + INT32_MAX, past the signed 32-bit
    // range, so index 1 throws as well as index 2.
    UseArchive(XArcHeader(0, 3, 30) + XArcRecord("a", INT32_MAX, 0) + XArcRecord("b", 5, 0) + XArcRecord("c", 5, 0));
    TMemoryStream stream;
    EXPECT_THROW(ExtractToStream(2, archive, archivePath_, stream, PresentAfterCall{}), EIntOverflow);
    EXPECT_THROW(ExtractToStream(1, archive, archivePath_, stream, PresentAfterCall{}), EIntOverflow);
}

// A worker reads an entry through a catalogue of that entry alone, while the
// window's catalogue may change: the bytes are the entry's, and an archive
// changed since it was read is still noticed.
TEST_F(ExtractTest, ACatalogueOfOneEntryReadsThatEntryAndKnowsTheArchive)
{
    UseArchive(BuildXArc({{"a", std::string(10, 'a')}, {"dir\\b", std::string(20, 'b')}, {"c", "ccc"}}));
    for (std::int32_t index = 0; index < archive.Count(); ++index) {
        const TXArc one = CatalogueOfOneEntry(archive, index);
        ASSERT_EQ(one.Count(), 1);
        EXPECT_EQ(one.FileName(0), archive.FileName(static_cast<std::size_t>(index)));
        TMemoryStream alone;
        TMemoryStream whole;
        ASSERT_TRUE(ExtractToStream(0, one, archivePath_, alone, PresentAfterCall{}));
        ASSERT_TRUE(ExtractToStream(index, archive, archivePath_, whole, PresentAfterCall{}));
        EXPECT_EQ(ToByteString(alone.Bytes()), ToByteString(whole.Bytes())) << index;
    }

    // Entry 1 is cut out before the file is replaced by one whose second entry is 21 bytes rather
    // than 20.
    const TXArc one = CatalogueOfOneEntry(archive, 1);
    WriteFile(archivePath_, BuildXArc({{"a", std::string(10, 'x')}, {"dir\\b", std::string(21, 'y')}}));
    TMemoryStream stream;
    EXPECT_FALSE(ExtractToStream(0, one, archivePath_, stream, PresentAfterCall{}));
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(ExtractTest, ACatalogueOfOneEntryPastThirtyTwoBitStartsStaysPastThem)
{
    // The one-entry catalogue keeps entry 2's full start, so extraction throws instead of reading
    // from a wrapped 32-bit position.
    UseArchive(XArcHeader(0, 3, 30) + XArcRecord("a", INT32_MAX, 0) + XArcRecord("b", 5, 0) + XArcRecord("c", 5, 0));
    TMemoryStream stream;
    EXPECT_THROW(ExtractToStream(0, CatalogueOfOneEntry(archive, 2), archivePath_, stream, PresentAfterCall{}),
                 EIntOverflow);
}

TEST_F(ExtractTest, NegativeSizesAndStartsFailWithoutCopying)
{
    const std::string tail = "0123456789";
    // Entry 0 has size -5 and entry 1 has size -40, so entry 2's start is pulled back into the
    // header.
    UseArchive(XArcHeader(0, 3, 50) + XArcRecord("neg", -5, 0) + XArcRecord("before", -40, 0) + XArcRecord("c", 3, 0) +
               tail);
    bool copied = true;
    // A negative size is refused before anything is copied, with the message checked at the end.
    EXPECT_EQ(ToStream(0, copied), "");
    EXPECT_FALSE(copied);
    EXPECT_EQ(ToStream(2, copied), std::string(3, '\0'));  // 50 - 5 - 40 = 5: inside the header, allowed
    EXPECT_TRUE(copied);
    // A catalogue built by hand, without ReadXArc, so that a start of -8 can be set directly.
    TXArc negativeBase;
    AppendEntry(negativeBase, "x", 1, 0);
    negativeBase.Entries[0].Start = -8;
    TMemoryStream stream;
    EXPECT_FALSE(ExtractToStream(0, negativeBase, archivePath_, stream, PresentAfterCall{}));
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(events.events.front(), "message: Error. Negative size of entry: -5");
    // The refusal names the start and the archive file's size.
    EXPECT_EQ(events.events.back(), "message: Error -8 " + std::to_string(std::filesystem::file_size(archivePath_)));
}

}  // namespace
}  // namespace morvek
