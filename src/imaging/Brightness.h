#pragma once
// The brightness curve: every channel byte b becomes
// round(255 * (b / 255) ^ (1 / factor)), computed once per call into a
// 256-entry table in single-precision stages.

#include <array>
#include <cstdint>

#include "Bitmap.h"

namespace morvek {

using ToneTable = std::array<std::uint8_t, 256>;

// Factor 0 (or not a number) counts as 0.01. Negative and infinite factors
// give values outside 0..255, which are clamped to that range.
ToneTable BrightnessTable(double factor);
void AdjustBrightness(Bitmap& bitmap, double factor);

}  // namespace morvek
