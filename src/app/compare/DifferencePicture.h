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
    // Each channel's difference over the area both pictures cover: black
    // where equal, else from a quarter bright (the least difference, which a
    // lossy encoder leaves) up to full for the largest one, so that every
    // differing pixel shows however small its difference.
    std::unique_ptr<Bitmap> picture;
    PixelDifference counts;     // over the area both cover
    std::int64_t compared = 0;  // the pixels of that area
};

DifferencePicture DrawDifference(const Bitmap& before, const Bitmap& after);

// "N of M pixels differ, largest channel difference D", led by both sizes
// when they differ (then the pixels are those of the area both cover).
std::string DifferenceCountsText(const Bitmap& before, const Bitmap& after, const DifferencePicture& difference);

}  // namespace morvek::app
