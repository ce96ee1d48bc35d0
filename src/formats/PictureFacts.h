#pragma once
// What the status bar says about a shown picture: its size and what it is
// made of, in one short line.

#include <string>

#include "EntryFormats.h"

namespace morvek {

// "20 × 10 · XMG, tiles: 12 luma/chroma, 3 fill, 0 RGB" or
// "16 × 41 · TM image bark, 256 colours, 5 levels"; empty without a picture.
std::string PictureFactsText(const ParsedEntry& parsed, const EntryPicture& picture);

// The part after the size, by kind.
std::string XmgPictureFacts(const TXMGFile& xmg);
std::string TmPictureFacts(const TTMFile& tm, const std::string& imageName);

}  // namespace morvek
