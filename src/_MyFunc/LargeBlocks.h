#pragma once
// Memory for large blocks (bitmaps, tile arrays, mesh records). A fresh
// block is faulted in by the kernel one 4 KiB page at a time on first
// touch, which on virtual machines costs many times filling the block; a
// block of several MiB is therefore aligned to 2 MiB and advised to use
// huge pages, and a few freed lately are kept for reuse. Smaller blocks
// come from the ordinary heap.

#include <cstddef>
#include <limits>
#include <new>

namespace morvek {

// Blocks from this size on are aligned and advised.
constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;

// Advises the whole huge pages inside [memory, memory + bytes) to be taken
// as such; only advice, so memory where huge pages are off works the same.
void AdviseHugePages(void* memory, std::size_t bytes) noexcept;

// Throws std::bad_alloc when the block cannot be had.
void* AllocateLargeBlock(std::size_t bytes);
// `bytes` is the size the block was allocated with.
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

template <class T> struct LargeBlockAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "records need no more than the heap's alignment");
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { FreeLargeBlock(block, count * sizeof(T)); }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};

}  // namespace morvek
