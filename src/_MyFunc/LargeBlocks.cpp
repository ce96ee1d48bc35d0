#include "LargeBlocks.h"

#include <sys/mman.h>

#include <cstdlib>

namespace morvek {

namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
}

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kLargeBlockBytes)
        return ::operator new(bytes);
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes)
        throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    void* block = std::aligned_alloc(kHugePageBytes, rounded);
    if (!block)
        throw std::bad_alloc();
    // Only advice: where huge pages are off the block works all the same.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (bytes < kLargeBlockBytes)
        ::operator delete(block);
    else
        std::free(block);
}

}  // namespace morvek
