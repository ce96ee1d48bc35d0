#pragma once
// Index bytes to RGB through a palette of up to 256 colours.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tm.h"

namespace morvek {

// The palette as one table per channel; indices from `known` on have no
// colour.
struct PaletteChannels {
    std::array<std::uint8_t, 256> red{};
    std::array<std::uint8_t, 256> green{};
    std::array<std::uint8_t, 256> blue{};
    std::size_t known = 0;

    explicit PaletteChannels(const std::vector<TmColor>& palette);
};

// Writes the colours of leading indices to `rgb` (3 bytes each), a vector's
// worth at a time, and stops before a vector that holds an index without a
// colour or that `count` does not fill. Returns how many it wrote.
std::size_t ExpandKnownIndices(const std::uint8_t* indices, std::size_t count, const PaletteChannels& palette,
                               std::uint8_t* rgb);

}  // namespace morvek
