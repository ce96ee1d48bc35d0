/*
 * Makes the difference image and the counts line for two pictures of possibly different sizes.
 * Only the area both cover is compared. DrawDifference subtracts each byte of before from the same
 * byte of after, per channel, and scales the result for visibility. DifferenceCountsText puts the
 * counts ComparePixels found into a sentence.
 */
#include "DifferencePicture.h"

#include <algorithm>
#include <cstdlib>

namespace morvek::app {

namespace {

// How bright the least difference shows.
constexpr int kLeastShown = 64;

std::string SizeText(const Bitmap& picture)
{
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

}  // namespace

DifferencePicture DrawDifference(const Bitmap& before, const Bitmap& after)
{
    DifferencePicture difference;
    const std::int32_t width = std::min(before.Width(), after.Width());
    const std::int32_t height = std::min(before.Height(), after.Height());
    // The count of pixels both pictures cover. It is computed in 64 bits, so large pictures do not
    // overflow.
    difference.compared = std::int64_t{width} * height;
    difference.counts = ComparePixels(before, after);
    difference.picture = Bitmap::Create(width, height);
    // When no bitmap could be made, the counts are still returned.
    if (!difference.picture)
        return difference;
    // Kept at least 1 so the division below never divides by zero.
    const int largest = std::max(difference.counts.largest, 1);
    // Three bytes per pixel. Only the shared width is read from each picture's rows.
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* rowBefore = before.Row(y);
        const std::uint8_t* rowAfter = after.Row(y);
        std::uint8_t* out = difference.picture->Row(y);
        for (std::size_t x = 0; x < rowBytes; ++x) {
            const int channel = std::abs(int{rowBefore[x]} - int{rowAfter[x]});
            // Scales nonzero differences linearly from 64 to 255. With a largest difference of 40,
            // a difference of 1 gives 64 + 191 / 40 = 68 and a difference of 40 gives 255.
            out[x] =
                static_cast<std::uint8_t>(channel == 0 ? 0 : kLeastShown + channel * (255 - kLeastShown) / largest);
        }
    }
    return difference;
}

std::string DifferenceCountsText(const Bitmap& before, const Bitmap& after, const DifferencePicture& difference)
{
    std::string text;
    if (before.Width() != after.Width() || before.Height() != after.Height())
        text =
            "The sizes differ: " + SizeText(before) + " before, " + SizeText(after) + " now; of the area both cover, ";
    text += std::to_string(difference.counts.pixels) + " of " + std::to_string(difference.compared) +
            " pixels differ, largest channel difference " + std::to_string(difference.counts.largest);
    return text;
}

}  // namespace morvek::app
