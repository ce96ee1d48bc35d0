#pragma once
// Painting a parsed XMG into a bitmap: tiles go left to right in bands of
// two rows, top to bottom.

#include <memory>

#include "Xmg.h"
#include "imaging/Bitmap.h"

namespace morvek {

// A new Width x Height bitmap with every run painted, or none when such a
// bitmap cannot be provided. Kind-3 runs are told as "Error. Unknown OptCode
// (3) !" and paint nothing. The caller makes sure Width and Height are
// positive.
std::unique_ptr<Bitmap> XMGToBitmap(const TXMGFile& xmg, Notices& notices);

// Paints `count` whole tiles side by side: their upper pixels from `top`
// on, their lower ones from `bottom` on (6 bytes a tile in each row).
void CopyTilesToRowPair(const XmgTile* tiles, std::size_t count, std::uint8_t* top, std::uint8_t* bottom);

}  // namespace morvek
