/*
 * Computes XXH3-128 digests of byte buffers, of bytes fed piece by piece, and of ranges of an open
 * file. HashFileRanges drives the file path: it refills one shared buffer with pread only when the
 * next bytes lie outside those already held. A range found whole in the held bytes is hashed in
 * one call, and one that crosses a refill is fed to a ContentHasher. ContentHasher keeps the
 * library's streaming state behind a pointer, so the header needs no xxhash types.
 */
#include "ContentHash.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <xxhash.h>
#if defined(__x86_64__)
// The library's forms that pick the widest vector unit the processor has
// (AVX2, AVX-512) at run time: hashing then costs a fraction of the read.
#include <xxh_x86dispatch.h>
#endif

namespace morvek {

namespace {

// 4 MiB, the block size given to a caller's empty buffer.
constexpr std::size_t kDefaultBlockBytes = std::size_t{4} << 20;

ContentDigest FromHash(XXH128_hash_t hash)
{
    return {hash.high64, hash.low64};
}

// Reads up to `count` bytes at `offset`; 0 at the end of the file.
Result<std::size_t> ReadAt(int fd, std::uint8_t* to, std::size_t count, std::uint64_t offset)
{
    // A read cut short by a signal (EINTR) is tried again, and any other failure returns
    // strerror's text. A short read is returned as is, and the caller reads on from where it
    // stopped.
    for (;;) {
        const ssize_t got = pread(fd, to, count, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return Result<std::size_t>::Failure(std::strerror(errno));
    }
}

}  // namespace

std::string ContentDigest::Hex() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        // Nibble i, counted from the lowest, lands i places left of its half's last digit: high =
        // 0x1A puts 'a' at 15 and '1' at 14.
        hex[static_cast<std::size_t>(15 - i)] = kDigits[(high >> (4 * i)) & 0xF];
        hex[static_cast<std::size_t>(31 - i)] = kDigits[(low >> (4 * i)) & 0xF];
    }
    return hex;
}

ContentDigest HashBytes(ByteView bytes)
{
    return FromHash(XXH3_128bits(bytes.data(), bytes.size()));
}

struct ContentHasher::State {
    State() : xxh(XXH3_createState())
    {
        if (!xxh)
            throw std::bad_alloc();
    }
    ~State() { XXH3_freeState(xxh); }
    XXH3_state_t* xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>())
{
    // The streaming state must be reset before its first update.
    Reset();
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::Reset()
{
    XXH3_128bits_reset(state_->xxh);
}

void ContentHasher::Add(ByteView bytes)
{
    XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size());
}

ContentDigest ContentHasher::Digest() const
{
    // Reading the digest does not end the state, so Add may go on afterwards.
    return FromHash(XXH3_128bits_digest(state_->xxh));
}

Result<void> HashFileRanges(int fd, std::span<const ByteRange> ranges, std::span<ContentDigest> digests,
                            std::vector<std::uint8_t>& buffer, std::size_t& hashed)
{
    hashed = 0;
    if (ranges.empty())
        return {};
    if (buffer.empty())
        buffer.resize(kDefaultBlockBytes);
    std::uint64_t lastEnd = 0;
    // Reads stop at the end of the last range, so no bytes after it are read.
    for (const ByteRange& range : ranges)
        lastEnd = std::max(lastEnd, range.start + range.size);
    // The file's bytes [held, held + heldBytes) are in the buffer.
    std::uint64_t held = 0;
    std::size_t heldBytes = 0;
    ContentHasher hasher;
    for (; hashed < ranges.size(); ++hashed) {
        const ByteRange& range = ranges[hashed];
        std::uint64_t at = range.start;
        const std::uint64_t end = range.start + range.size;
        bool whole = true;  // the range lies in one block: hashed in one call
        hasher.Reset();
        while (at < end) {
            // With a 4 MiB buffer and ranges [0,10) and [10,20), one read at 0 asks for 20 bytes.
            // The second range finds bytes 10..19 already held and reads nothing.
            if (at < held || at >= held + heldBytes) {
                const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), lastEnd - at));
                const Result<std::size_t> got = ReadAt(fd, buffer.data(), wanted, at);
                if (!got)
                    return Problem(got.Reason());
                if (*got == 0)
                    return Problem("the file ends before the bytes to hash do");
                held = at;
                heldBytes = *got;
            }
            const auto from = static_cast<std::size_t>(at - held);
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(heldBytes - from, end - at));
            const ByteView piece(buffer.data() + from, count);
            at += count;
            // The whole range came from the held bytes in one piece: a one-shot hash, and the
            // hasher stays unused.
            if (whole && at == end) {
                digests[hashed] = HashBytes(piece);
                break;
            }
            whole = false;
            hasher.Add(piece);
        }
        // A range that spanned refills takes the streamed digest. An empty range skips the loop
        // and gets the digest of no bytes.
        if (!whole)
            digests[hashed] = hasher.Digest();
        else if (range.size == 0)
            digests[hashed] = HashBytes({});
    }
    return {};
}

Result<ContentDigest> HashFileRange(int fd, ByteRange range)
{
    // The +1 keeps the buffer non-empty for a zero-size range, so HashFileRanges does not grow it
    // to the default block.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(range.size, kDefaultBlockBytes)) +
                                     1);
    ContentDigest digest;
    std::size_t hashed = 0;
    const Result<void> done = HashFileRanges(fd, {&range, 1}, {&digest, 1}, buffer, hashed);
    if (done.Failed())
        return Result<ContentDigest>::Failure(done.Reason());
    return digest;
}

}  // namespace morvek
