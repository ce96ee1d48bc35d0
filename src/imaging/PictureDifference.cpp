/*
 * Counts the pixels that differ between two bitmaps and finds the largest single-channel gap, over
 * the overlap of their sizes.
 */
#include "PictureDifference.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace morvek {

PixelDifference ComparePixels(const Bitmap& a, const Bitmap& b)
{
    PixelDifference difference;
    const std::int32_t width = std::min(a.Width(), b.Width());
    const std::int32_t height = std::min(a.Height(), b.Height());
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* rowA = a.Row(y);
        const std::uint8_t* rowB = b.Row(y);
        // Equal rows are skipped whole by one memcmp; only differing rows are walked pixel by
        // pixel.
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            int largest = 0;
            for (std::size_t c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int{rowA[x + c]} - int{rowB[x + c]}));
            // A pixel counts once, however many of its channels differ.
            difference.pixels += largest != 0;
            difference.largest = std::max(difference.largest, largest);
        }
    }
    return difference;
}

}  // namespace morvek
