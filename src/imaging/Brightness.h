#pragma once
// The brightness curve: every channel byte b becomes
// round(255 * (b / 255) ^ (1 / factor)), computed once per call into a
// 256-entry table in single-precision stages.

#include <array>
#include <cstdint>
#include <span>

#include "Bitmap.h"

namespace morvek {

using ToneTable = std::array<std::uint8_t, 256>;

// Factor 0 (or not a number) counts as 0.01. Negative and infinite factors
// give values outside 0..255, which are clamped to that range.
ToneTable BrightnessTable(double factor);
// Every byte b becomes table[b].
void ApplyToneTable(std::span<std::uint8_t> bytes, const ToneTable& table);
void AdjustBrightness(Bitmap& bitmap, double factor);

// The largest factor, either way, that a label can show as a percentage and
// that the steps can still multiply without leaving the float range.
constexpr double kLargestFactor = 1e9;
// `factor` held within +-kLargestFactor; not a number gives 1.
float ClampedFactor(double factor);

// The brightness buttons: one step multiplies (brighter) or divides (darker)
// by 1.05 in double precision and keeps the result as a 32-bit float, so
// that presses compound exactly as they always have (clamped as above).
float BrighterStep(float factor);
float DarkerStep(float factor);
// The factor after `presses` presses of "+" from 1 (negative: of "-").
float FactorAfterPresses(int presses);

}  // namespace morvek
