#pragma once
// A plain RGB picture for the encoders: rows top to bottom, R, G, B bytes.

#include <cstdint>
#include <vector>

namespace morvek::encoders {

struct RgbPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;

    RgbPicture() = default;
    RgbPicture(std::int32_t w, std::int32_t h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}

    std::uint8_t* At(std::int32_t x, std::int32_t y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* At(std::int32_t x, std::int32_t y) const
    {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// A colourful test card: gradients, a checkerboard corner and a flat band
// in `flat` (so that encoders find every kind of tile).
RgbPicture TestCard(std::int32_t width, std::int32_t height, const std::uint8_t flat[3]);

}  // namespace morvek::encoders
