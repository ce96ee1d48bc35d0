// The pieces the text and hex views are made of: telling text from binary,
// the hex lines, typed offsets and reading an entry's bytes page by page.

#include <gtest/gtest.h>

#include "_MyFunc/TextDetection.h"
#include "fixtures/XArcBuilder.h"
#include "formats/xarc/EntryPages.h"
#include "support/RecordingEvents.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;
using testing::TempDir;
using testing::WriteFile;

// Wraps DetectText for string literals. whole says the bytes are the complete text; false lets a
// multi-byte sequence cut off at the end still count as UTF-8, as the two "caf\xC3" cases below
// show.
std::optional<TextEncoding> Detect(std::string_view bytes, bool whole = true)
{
    return DetectText(AsBytes(bytes), whole);
}

TEST(TextDetection, TellsUtf8From1252FromBinary)
{
    const struct {
        std::string bytes;
        bool whole;
        std::optional<TextEncoding> expected;
    } cases[] = {
        {"plain ASCII\r\nsecond line\tand a tab\f", true, TextEncoding::Utf8},
        {"", true, TextEncoding::Utf8},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, TextEncoding::Utf8},
        {"caf\xC3", false, TextEncoding::Utf8},  // a sample cut inside a character
        {"caf\xC3", true, TextEncoding::Windows1252},
        {"caf\xE9 na\xEFve \x80 \x93quoted\x94", true, TextEncoding::Windows1252},
        {"overlong \xC0\xAF", true, TextEncoding::Windows1252},
        {"surrogate \xED\xA0\x80", true, TextEncoding::Windows1252},
        {std::string("zero \0 byte", 11), true, std::nullopt},
        {"bell \x07", true, std::nullopt},
        {"undefined in 1252 \x81", true, std::nullopt},
        {"delete \x7F", true, std::nullopt},
    };
    // Each failing case prints its bytes. A nullopt expectation means the bytes are judged binary,
    // as for the zero byte, the bell, 0x7F and the byte the case calls undefined in 1252.
    for (const auto& c : cases)
        EXPECT_EQ(Detect(c.bytes, c.whole), c.expected) << c.bytes;
}

TEST(TextDetection, Converts1252AndCutsPiecesOnCharacterBoundaries)
{
    EXPECT_EQ(TextAsUtf8(AsBytes("\x80 caf\xE9 \x93x\x94"), TextEncoding::Windows1252),
              "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D");
    EXPECT_EQ(TextAsUtf8(AsBytes("caf\xC3\xA9"), TextEncoding::Utf8), "caf\xC3\xA9");

    const struct {
        std::string bytes;
        std::size_t prefix;
    } pieces[] = {
        {"abc", 3}, {"ab\xC3", 2}, {"ab\xC3\xA9", 4}, {"a\xE2\x82", 1}, {"a\xF0\x9F\x98", 1}, {"a\xF0\x9F\x98\x80", 5},
    };
    // CompleteTextPrefix stops before a trailing sequence that is not yet whole. "a\xF0\x9F\x98"
    // has three of the four bytes of its last character, so only the 1-byte prefix is complete.
    // Adding the fourth byte makes all 5 complete.
    for (const auto& [bytes, prefix] : pieces)
        EXPECT_EQ(CompleteTextPrefix(AsBytes(bytes), TextEncoding::Utf8), prefix) << bytes;
    // In Windows-1252 each byte is a character on its own, so no byte is held back and all 3
    // count.
    EXPECT_EQ(CompleteTextPrefix(AsBytes("ab\xC3"), TextEncoding::Windows1252), 3u);
}

class EntryPagesTest : public ::testing::Test {
protected:
    // Reads the catalogue at path and returns it by value. A failed ReadXArc fails the current
    // test through EXPECT_TRUE without stopping it.
    TXArc Catalogue(const std::string& path)
    {
        TXArc archive;
        EXPECT_TRUE(ReadXArc(path, archive, PresentAfterCall{}));
        return archive;
    }
    TempDir dir_;
};

TEST_F(EntryPagesTest, ReadsAnyRangeOfAnEntryAndNothingOfItsNeighbours)
{
    const std::string path = dir_ / "a.xarc";
    WriteFile(path, BuildXArc({{"a.txt", "first"}, {"b.bin", "0123456789"}, {"c.txt", "last"}}));
    const TXArc archive = Catalogue(path);
    // Index 1 is b.bin, so its 10 bytes sit between "first" and "last", and every read below must
    // stay within them.
    const Result<EntryPages> pages = EntryPages::Open(path, archive, 1);
    ASSERT_TRUE(pages) << pages.Reason();
    EXPECT_EQ(pages->Size(), 10);
    std::uint8_t buffer[8] = {};
    const struct {
        std::int64_t offset;
        std::string expected;
    } reads[] = {{0, "01234567"}, {4, "456789"}, {9, "9"}, {10, ""}, {-1, ""}, {1 << 20, ""}};
    // ReadAt returns how many bytes it copied into the 8-byte buffer. That is 8 at offset 0, 10 -
    // 4 = 6 at offset 4, 1 at offset 9, and 0 at the end, before the start or far past it.
    for (const auto& [offset, expected] : reads) {
        const std::size_t got = pages->ReadAt(offset, buffer);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), expected) << offset;
    }
}

TEST_F(EntryPagesTest, AnEntryCutShortByTheFileEndsThereAndBadEntriesAreRefused)
{
    const std::string path = dir_ / "cut.xarc";
    // Entry b claims 100 bytes, but only the 8 bytes of "only six" follow a's "AAAA" in the file,
    // so its size is cut to what exists.
    WriteFile(path, XArcHeader(0, 2, 40) + XArcRecord("a", 4, 0) + XArcRecord("b", 100, 0) + std::string(40 - 32, 'x') +
                        "AAAA" + "only six");
    const TXArc archive = Catalogue(path);
    const Result<EntryPages> cut = EntryPages::Open(path, archive, 1);
    ASSERT_TRUE(cut) << cut.Reason();
    EXPECT_EQ(cut->Size(), 8);

    // Index -1 and the count 2 both fall outside the two entries and are refused, as is a path to
    // no file.
    for (const std::int32_t index : {-1, 2})
        EXPECT_FALSE(EntryPages::Open(path, archive, index));
    EXPECT_FALSE(EntryPages::Open(dir_ / "missing.xarc", archive, 0));
}

TEST_F(EntryPagesTest, AHugeSparseEntryReadsFromItsStartAndItsEnd)
{
    const std::string path = dir_ / "huge.xarc";
    constexpr std::int32_t kGiB = 1 << 30;
    ASSERT_TRUE(WriteSparseXArc(path, {{"small.txt", "hi"}}, "huge.bin", kGiB, "HEAD"));
    const TXArc archive = Catalogue(path);
    const Result<EntryPages> pages = EntryPages::Open(path, archive, 1);
    ASSERT_TRUE(pages) << pages.Reason();
    EXPECT_EQ(pages->Size(), kGiB);
    // The buffer is prefilled with 1, so a 0 read back proves ReadAt wrote it. The last 2 bytes of
    // the sparse entry lie past "HEAD" and read as zeros.
    std::uint8_t buffer[4] = {1, 1, 1, 1};
    ASSERT_EQ(pages->ReadAt(0, buffer), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 4), "HEAD");
    ASSERT_EQ(pages->ReadAt(kGiB - 2, buffer), 2u);
    EXPECT_EQ(buffer[0], 0);
}

}  // namespace
}  // namespace morvek
