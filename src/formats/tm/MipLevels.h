#pragma once
// The mipmap chain of a TM image: level k is the image halved k times
// (integer halving, truncating toward zero). Stacked into one picture, each
// level starts 4 rows below the one before.

#include <cstdint>

namespace morvek {

struct MipLevel {
    std::int32_t index;
    std::int64_t width;
    std::int64_t height;
    std::int64_t top;  // first row of the level in the stacked picture
};

// Halving 32-bit sides this often reaches 0 x 0; every later level is empty.
constexpr std::int32_t kMipLevelsWithPixels = 33;
constexpr std::int64_t kMipLevelGap = 4;

// Calls visit(level) for the levels 0 to count - 1 in order, until it
// returns false.
template <class Visit> void WalkMipLevels(std::int64_t width, std::int64_t height, std::int64_t count, Visit&& visit)
{
    for (MipLevel level{0, width, height, 0}; level.index < count; ++level.index) {
        if (!visit(level))
            return;
        level.top += level.height + kMipLevelGap;
        level.width /= 2;
        level.height /= 2;
    }
}

}  // namespace morvek
