#pragma once
// What the comparison view shows of a changed picture besides the two
// sides: the difference of every pixel, made bright enough to see, and the
// counts above it.

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/PictureDifference.h"

namespace morvek::app {

struct DifferencePicture {
    // Each channel's difference over the area both pictures cover, scaled so
    // that the largest one is white: a difference of 1 in 255 shows as
    // plainly as a large one. Black where the pixels are equal.
    std::unique_ptr<Bitmap> picture;
    PixelDifference counts;     // over the area both cover
    std::int64_t compared = 0;  // the pixels of that area
};

DifferencePicture DrawDifference(const Bitmap& before, const Bitmap& after);

// "N of M pixels differ, largest channel difference D", led by both sizes
// when they differ (then the pixels are those of the area both cover).
std::string DifferenceCountsText(const Bitmap& before, const Bitmap& after, const DifferencePicture& difference);

}  // namespace morvek::app
