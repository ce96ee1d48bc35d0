#include <array>

#include "Xmg.h"
#include "_MyFunc/MyF.h"

namespace morvek {

namespace {

// The coefficients are exact decimals; scaled by 10^6 they are integers, so
// the whole conversion is exact integer arithmetic. For a whole Y,
// trunc(clamp(Y + d)) = clamp(Y + floor(d)), so each channel needs only
// floor(d) for its chroma pair plus a clamp.
constexpr std::int64_t kScale = 1'000'000;
constexpr std::int64_t kCrToR = 1'402'000;
constexpr std::int64_t kCbToG = -344'136;
constexpr std::int64_t kCrToG = -714'136;
constexpr std::int64_t kCbToB = 1'772'000;

constexpr std::int32_t FloorDiv(std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --quotient;
    return static_cast<std::int32_t>(quotient);
}

struct ChromaTables {
    std::array<std::int16_t, 256> red{};      // floor of the red offset, by Cr
    std::array<std::int16_t, 256> blue{};     // floor of the blue offset, by Cb
    std::array<std::int16_t, 65536> green{};  // floor of the green offset, by Cb * 256 + Cr
    // T(v) of the conversion, for whole v from -kClampBias: clamped to
    // 0..255 and truncated.
    static constexpr int kClampBias = 512;
    std::array<std::uint8_t, 1024> clamp{};

    ChromaTables()
    {
        for (int c = 0; c < 256; ++c) {
            red[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(FloorDiv(kCrToR * (c - 128), kScale));
            blue[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(FloorDiv(kCbToB * (c - 128), kScale));
        }
        for (int cb = 0; cb < 256; ++cb)
            for (int cr = 0; cr < 256; ++cr)
                green[static_cast<std::size_t>(cb * 256 + cr)] =
                    static_cast<std::int16_t>(FloorDiv(kCbToG * (cb - 128) + kCrToG * (cr - 128), kScale));
        for (int v = 0; v < 1024; ++v)
            clamp[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(ClampFloat(v - kClampBias, 0, 255));
    }
};

const ChromaTables tables;  // about 130 KiB, built once at start

}  // namespace

XmgTile ConvertYCbCrTile(const std::uint8_t* group)
{
    XmgTile tile;
    const std::uint8_t cr = group[4];
    const std::uint8_t cb = group[5];
    const int red = tables.red[cr] + ChromaTables::kClampBias;
    const int green = tables.green[static_cast<std::size_t>(cb * 256 + cr)] + ChromaTables::kClampBias;
    const int blue = tables.blue[cb] + ChromaTables::kClampBias;
    for (std::size_t k = 0; k < 4; ++k) {
        const int y = group[k];
        tile[3 * k] = tables.clamp[static_cast<std::size_t>(y + red)];
        tile[3 * k + 1] = tables.clamp[static_cast<std::size_t>(y + green)];
        tile[3 * k + 2] = tables.clamp[static_cast<std::size_t>(y + blue)];
    }
    return tile;
}

}  // namespace morvek
