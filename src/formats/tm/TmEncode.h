#pragma once
// Putting a picture into a TM texture: the chosen image gets the picture's
// size and pixels, its palette the picture's own colours when they fit and
// else a new choice of colours (libimagequant), and its mipmap levels are
// made again by box filtering. A palette other images draw with too is
// chosen for them all and they are redrawn in it, or kept. Every other byte
// of the container stays as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "Tm.h"
#include "_MyFunc/Result.h"
#include "imaging/Bitmap.h"

namespace morvek {

// Half the size, each pixel the rounded mean of a 2x2 block; an odd last
// row or column is left out, as the levels halve. None below 1 x 1.
std::unique_ptr<Bitmap> HalveBox(const Bitmap& picture);

// What becomes of a palette that other images of the texture draw with too.
enum class SharedPalette {
    // New colours, as many as it held, chosen for the picture and every
    // image drawing with it together; those images are redrawn in them.
    Requantise,
    // The colours stay, and so do the other images; the picture is drawn
    // in those colours.
    Keep,
};

// The TM in `bytes` with image `imageNumber` (numbered as the preview
// numbers them) replaced by `picture`. The image keeps its name and unknown
// fields and as many levels as it had (one at least, and no more than the
// picture's size allows); its palette keeps its length, with at most that
// many colours chosen for the picture (exactly its colours when it has no
// more) and black past them. A palette that other images draw with too is
// re-chosen for all of them or kept, as `shared` says: re-chosen, each
// other image keeps its indices that have no colour and takes the nearest
// new colour for the rest; kept, the picture is drawn with its nearest
// colours. Refused, with the
// reason, for a damaged container, a number naming no image, a palette of
// fewer than two colours, and a picture without pixels. What reading the
// texture had to tell goes to `notices`.
// True when image `imageNumber` of the TM in `bytes` draws with a palette
// that other numbered images draw with too, which a picture put into it
// changes for them or must keep.
bool TmImageSharesPalette(ByteView bytes, std::int32_t imageNumber);

Result<std::string> ReplaceTmImage(ByteView bytes, std::int32_t imageNumber, const Bitmap& picture,
                                   SharedPalette shared, Notices& notices);

}  // namespace morvek
