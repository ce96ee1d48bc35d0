#pragma once
// Large pictures for the benchmarks.

#include <string>

#include "fixtures/RgbPicture.h"

namespace morvek::bench {

constexpr int kBigSide = 4096;

// A 4096 x 4096 test card.
const fixtures::RgbPicture& BigCard();
// That card as an XMG made of luma/chroma runs only.
const std::string& BigLumaChromaXmg();
// That card as a TM: palette and one image with all its mipmap levels.
const std::string& BigTexture();

}  // namespace morvek::bench
