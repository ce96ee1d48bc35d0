/*
 * Builds the brightness lookup table and steps the brightness factor. BrightnessTable raises each
 * byte's share of 255 to 1/factor through Power, then rounds and clamps it; AdjustBrightness
 * applies that table to every byte of a bitmap.
 */
#include "Brightness.h"

#include <algorithm>
#include <cmath>

namespace morvek {

namespace {

constexpr double kFactorForZero = 0.01;

// x^y with the rules of the platform's power: y = 0 gives 1, x = 0 with
// y > 0 gives 0, a whole y multiplies by repeated squaring, otherwise
// e^(y ln x).
double Power(double x, double y)
{
    if (y == 0)
        return 1;
    if (x == 0 && y > 0)
        return 0;
    // Whole exponents go by squaring: for y = 3, n = 3 gives result = x, then x times x^2.
    if (y == std::trunc(y) && std::fabs(y) <= static_cast<double>(INT32_MAX)) {
        auto n = static_cast<std::int64_t>(std::fabs(y));
        double result = 1;
        double square = x;
        while (n > 0) {
            if (n & 1)
                result *= square;
            square *= square;
            n >>= 1;
        }
        return y < 0 ? 1 / result : result;
    }
    return std::exp(y * std::log(x));
}

std::uint8_t ClampedByte(float value)
{
    // Written as !(value > 0) so that NaN, as well as any negative, gives 0.
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

}  // namespace

ToneTable BrightnessTable(double factor)
{
    if (factor == 0 || std::isnan(factor))
        factor = kFactorForZero;
    const float exponent = static_cast<float>(1 / factor);
    // Entry 0 stays 0 for every factor, as the loop starts at 1.
    ToneTable table{};
    for (int i = 1; i < 256; ++i) {
        const float base = static_cast<float>(i) / 255.0f;
        const auto powered = static_cast<float>(Power(base, exponent));
        // Factor 2 with byte 128: 255 * sqrt(128 / 255) is about 180.7, which rounds to 181.
        const float scaled = 255.0f * powered;
        table[static_cast<std::size_t>(i)] = ClampedByte(std::nearbyint(scaled));
    }
    return table;
}

float ClampedFactor(double factor)
{
    if (std::isnan(factor))
        return 1;
    return static_cast<float>(std::clamp(factor, -kLargestFactor, kLargestFactor));
}

float BrighterStep(float factor)
{
    return ClampedFactor(static_cast<double>(factor) * 1.05);
}

float DarkerStep(float factor)
{
    return ClampedFactor(static_cast<double>(factor) / 1.05);
}

float FactorAfterPresses(int presses)
{
    float factor = 1;
    for (int i = 0; i < presses; ++i)
        factor = BrighterStep(factor);
    // A negative count runs this loop -presses times; zero presses leave 1.
    for (int i = 0; i > presses; --i)
        factor = DarkerStep(factor);
    return factor;
}

void AdjustBrightness(Bitmap& bitmap, double factor)
{
    ApplyToneTable(std::span(bitmap.Bytes(), bitmap.ByteCount()), BrightnessTable(factor));
}

}  // namespace morvek
