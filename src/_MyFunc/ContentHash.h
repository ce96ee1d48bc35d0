#pragma once
// What an entry holds, told by a 128-bit hash of its bytes (XXH3-128): two
// entries with equal sizes and equal digests hold the same bytes. Bytes come
// from a buffer or straight from an open file, read in large blocks so that
// many small entries cost one read and a large one never sits in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ByteCursor.h"
#include "Result.h"

namespace morvek {

struct ContentDigest {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const ContentDigest&) const = default;
    // 32 lowercase hex digits, the high half first (as xxhsum writes it).
    std::string Hex() const;
};

ContentDigest HashBytes(ByteView bytes);

// The digest of bytes given a piece at a time.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    // Starts again with no bytes.
    void Reset();
    void Add(ByteView bytes);
    ContentDigest Digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

// Hashes each of `ranges` of the open file `fd` into the digest at the same
// place of `digests` (as long as `ranges`). The ranges come in order of
// their starts without overlapping, as the entries of an archive lie; the
// bytes between the first start and the last end are read in blocks of
// `buffer`'s size (a few MiB), so back-to-back ranges cost one read per
// block.
// `hashed` tells how many ranges were done; when the file cannot be read,
// or ends before a range does, the reason, and the failed range is
// ranges[hashed].
Result<void> HashFileRanges(int fd, std::span<const ByteRange> ranges, std::span<ContentDigest> digests,
                            std::vector<std::uint8_t>& buffer, std::size_t& hashed);

// The digest of one range of the open file `fd`.
Result<ContentDigest> HashFileRange(int fd, ByteRange range);

}  // namespace morvek
