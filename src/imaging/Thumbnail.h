#pragma once
// Pictures made small for an overview: scaled down smoothly with their
// aspect kept, and up to four of them in one square.

#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"

namespace morvek {

// `picture` with its longer side `side` pixels, scaled down in linear
// light; a picture no larger is copied as it is (never enlarged). Sides
// round to whole pixels, at least 1. None when `side` is below 1.
std::unique_ptr<Bitmap> ScaledToFit(const Bitmap& picture, std::int32_t side);

// A square of `side` pixels in four cells, two by two, the pictures in
// reading order, each fitted into its cell and centred on white; cells
// without a picture stay white.
std::unique_ptr<Bitmap> FourInASquare(const std::vector<const Bitmap*>& pictures, std::int32_t side);

}  // namespace morvek
