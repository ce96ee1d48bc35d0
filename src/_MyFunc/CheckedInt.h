#pragma once
// Signed 32-bit arithmetic on counts, sizes and offsets that raises
// EIntOverflow instead of wrapping.

#include <cstdint>

#include "Errors.h"

namespace morvek {

inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b)
{
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw EIntOverflow();
    return sum;
}

}  // namespace morvek
