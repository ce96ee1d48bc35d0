// Digests of bytes read straight from a file: blocks that split ranges
// anywhere, ranges with gaps between them, and files that end too early.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "_MyFunc/ContentHash.h"
#include "_MyFunc/SafeFiles.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Bytes that differ from place to place, so a piece hashed twice or left
// out changes the digest.
std::string Varied(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

ContentDigest Expected(const std::string& file, const ByteRange& range)
{
    return HashBytes(AsBytes(std::string_view(file).substr(range.start, range.size)));
}

TEST(ContentHash, DigestsAreXxh3With128BitsWrittenHighHalfFirst)
{
    EXPECT_EQ((ContentDigest{0x0123456789abcdefULL, 0xfedcba9876543210ULL}.Hex()), "0123456789abcdeffedcba9876543210");
    // The published digest of no bytes at all tells XXH3-128 without a seed
    // from its 64-bit or seeded forms.
    EXPECT_EQ(HashBytes({}).Hex(), "99aa06d3014798d86001c324468d497f");
    ContentHasher pieces;
    const std::string bytes = Varied(1000);
    pieces.Add(AsBytes(std::string_view(bytes).substr(0, 333)));
    pieces.Add(AsBytes(std::string_view(bytes).substr(333)));
    EXPECT_EQ(pieces.Digest(), HashBytes(AsBytes(bytes)));
    EXPECT_NE(HashBytes(AsBytes(bytes.substr(0, 999))), HashBytes(AsBytes(bytes)));
}

TEST(ContentHash, RangesOfAFileHashAsTheirBytesWhereverTheBlocksSplitThem)
{
    TempDir dir;
    const std::string file = Varied(10000);
    WriteFile(dir / "f", file);
    const FileHandle handle(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(handle.IsOpen());
    // Back to back, empty ones between, a gap, one at the very end.
    const std::vector<ByteRange> ranges = {{0, 1},      {1, 0},     {1, 4095}, {4096, 4096}, {8192, 0},
                                           {8192, 7},   {9000, 500}, {9500, 0}, {9500, 500}};
    for (const std::size_t blockBytes : {1, 5, 64, 4096, 4097, 1 << 20}) {
        SCOPED_TRACE(blockBytes);
        std::vector<std::uint8_t> buffer(blockBytes);
        std::vector<ContentDigest> digests(ranges.size());
        std::size_t hashed = 0;
        const Result<void> done = HashFileRanges(handle.Fd(), ranges, digests, buffer, hashed);
        ASSERT_FALSE(done.Failed()) << done.Reason();
        EXPECT_EQ(hashed, ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i)
            EXPECT_EQ(digests[i], Expected(file, ranges[i])) << "range " << i;
    }
    const Result<ContentDigest> one = HashFileRange(handle.Fd(), {123, 9000});
    ASSERT_TRUE(one) << one.Reason();
    EXPECT_EQ(*one, Expected(file, {123, 9000}));
}

TEST(ContentHash, AFileThatEndsInsideARangeFailsAtThatRange)
{
    TempDir dir;
    const std::string file = Varied(100);
    WriteFile(dir / "f", file);
    const FileHandle handle(::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(handle.IsOpen());
    struct Case {
        std::vector<ByteRange> ranges;
        std::size_t failsAt;
    };
    const std::vector<Case> cases = {
        {{{0, 50}, {50, 51}}, 1},
        {{{0, 10}, {10, 10}, {200, 1}}, 2},
        {{{100, 1}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(16);
        std::vector<ContentDigest> digests(c.ranges.size());
        std::size_t hashed = 0;
        const Result<void> done = HashFileRanges(handle.Fd(), c.ranges, digests, buffer, hashed);
        EXPECT_TRUE(done.Failed());
        EXPECT_EQ(hashed, c.failsAt);
        for (std::size_t i = 0; i < c.failsAt; ++i)
            EXPECT_EQ(digests[i], Expected(file, c.ranges[i]));
    }
    EXPECT_FALSE(HashFileRange(handle.Fd(), {90, 11}));
}

}  // namespace
}  // namespace morvek
