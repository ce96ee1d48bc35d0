#pragma once
// A growable array of packed file records that are always filled by one
// bulk copy right after sizing: growing it leaves the new records
// uninitialised instead of zeroing them first, which would double the work
// on large meshes. Large arrays take their memory as large blocks.

#include <memory>
#include <type_traits>
#include <vector>

#include "LargeBlocks.h"

namespace morvek {

template <class T> struct DefaultInitAllocator : LargeBlockAllocator<T> {
    template <class U> struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using LargeBlockAllocator<T>::LargeBlockAllocator;

    template <class U> void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args> void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <class T> using PackedArray = std::vector<T, DefaultInitAllocator<T>>;

}  // namespace morvek
