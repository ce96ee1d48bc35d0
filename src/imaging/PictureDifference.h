#pragma once
// How far two pictures of one size are apart: a texture encoded again may
// hold other bytes and still show the very same pixels, or differ only by
// the rounding of a lossy encoder, which a real change does not.

#include <cstdint>

#include "Bitmap.h"

namespace morvek {

struct PixelDifference {
    std::int64_t pixels = 0;     // pixels with any channel unequal
    std::int32_t largest = 0;    // the largest difference of one channel, 0 to 255
};

// For pictures of the same width and height; the caller tells pictures of
// other sizes apart before.
PixelDifference ComparePixels(const Bitmap& a, const Bitmap& b);

}  // namespace morvek
