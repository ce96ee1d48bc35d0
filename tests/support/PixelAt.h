#pragma once
// Reading one pixel of a bitmap back, for tests that check where drawing
// went.

#include <cstdint>

#include "imaging/Bitmap.h"

namespace morvek::testing {

// Packed as the drawing routines pack it: red in the lowest byte.
inline std::uint32_t PixelAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* pixel = bitmap.Row(y) + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}

}  // namespace morvek::testing
