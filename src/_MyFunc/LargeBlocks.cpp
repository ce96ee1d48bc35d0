#include "LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace morvek {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Large blocks freed lately, kept for the next request of about their size
// (decoding picture after picture asks for the same sizes again). Reusing
// one saves the kernel faulting in and zeroing every page of a fresh block,
// which costs more than the decoding that fills it. A few blocks and a
// bounded total are kept; the oldest go first.
class KeptBlocks {
public:
    void* Take(std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        auto best = kept_.end();
        for (auto block = kept_.begin(); block != kept_.end(); ++block)
            if (block->bytes >= bytes && block->bytes - bytes <= bytes / 4 &&
                (best == kept_.end() || block->bytes < best->bytes))
                best = block;
        if (best == kept_.end())
            return nullptr;
        void* const taken = best->start;
        total_ -= best->bytes;
        kept_.erase(best);
        return taken;
    }

    // False when the block is not kept (the caller frees it).
    bool Keep(void* start, std::size_t bytes)
    {
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer finds uses after free only in memory it frees.
        (void)start;
        (void)bytes;
        return false;
#else
        if (bytes > kMaxKeptBytes)
            return false;
        const std::lock_guard lock(mutex_);
        while (kept_.size() == kMaxKeptBlocks || total_ + bytes > kMaxKeptBytes) {
            std::free(kept_.front().start);
            total_ -= kept_.front().bytes;
            kept_.erase(kept_.begin());
        }
        kept_.push_back({start, bytes});
        total_ += bytes;
        return true;
#endif
    }

private:
    static constexpr std::size_t kMaxKeptBlocks = 4;
    static constexpr std::size_t kMaxKeptBytes = std::size_t{192} << 20;

    struct Block {
        void* start;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Block> kept_;
    std::size_t total_ = 0;
};

// Never destroyed: blocks are freed until the very end of the program.
KeptBlocks& Kept()
{
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

std::size_t RoundedToHugePages(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes)
        throw std::bad_alloc();
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void AdviseHugePages(void* memory, std::size_t bytes) noexcept
{
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t to = (start + bytes) & ~(kHugePageBytes - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kLargeBlockBytes)
        return ::operator new(bytes);
    const std::size_t rounded = RoundedToHugePages(bytes);
    if (void* const kept = Kept().Take(rounded))
        return kept;
    void* block = std::aligned_alloc(kHugePageBytes, rounded);
    if (!block)
        throw std::bad_alloc();
    AdviseHugePages(block, rounded);
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
        return;
    }
    if (!Kept().Keep(block, RoundedToHugePages(bytes)))
        std::free(block);
}

}  // namespace morvek
