#pragma once
// How many colours a picture holds: a palette that long keeps every one of
// them, so a texture made from it must draw back the picture itself.

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "imaging/Bitmap.h"

namespace morvek::fuzz {

inline std::size_t ColourCount(const Bitmap& picture)
{
    std::unordered_set<std::uint32_t> colours;
    for (std::size_t i = 0; i < picture.ByteCount(); i += 3) {
        const std::uint8_t* p = picture.Bytes() + i;
        colours.insert(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16);
    }
    return colours.size();
}

}  // namespace morvek::fuzz
