#pragma once
// Pictures and texts of a parsed TM: one image drawn with its palette
// (level 0 alone, or every mipmap level stacked with 4-row gaps), the
// header text and the chunk list text. Lines end with CR LF.

#include <memory>
#include <string>
#include <vector>

#include "Tm.h"
#include "imaging/Bitmap.h"

namespace morvek {

struct TmChoice {
    std::int32_t PaletteIndex = -1;
    std::int32_t ImageIndex = -1;
    // The size the picture has (or would have had) once the records are
    // known to be a palette and an image; 0 before.
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};

// The palette and image chunks that image `imageNumber` names. Image
// numbers count the image chunks after the first palette chunk, from 1,
// each with the palette chunk last met before it; a number that names none
// falls back to records 0 and 1.
TmChoice ChooseTmChunks(const TTMFile& tm, std::int32_t imageNumber);
// The palette and image records of every numbered image, image 1 first; one
// walk over the chunks, so that drawing every image stays linear.
std::vector<TmChoice> TmNumberedImages(const TTMFile& tm);

// Image numbers count the image chunks after the first palette chunk, from
// 1; a number that names none falls back to records 0 and 1. Returns none
// when those records are not a palette and an image, when there are fewer
// than two records, or when the picture would be too large. `choice` tells
// which records were taken (-1 when none). Each pixel whose index has no
// colour in the palette is told as a beep.
std::unique_ptr<Bitmap> TMToBitmap(const TTMFile& tm, std::int32_t imageNumber, bool withMipmaps, TmChoice& choice,
                                   Notices& notices);
// The picture of records already chosen (an entry of TmNumberedImages);
// fills in the choice's size.
std::unique_ptr<Bitmap> TMToBitmap(const TTMFile& tm, TmChoice& choice, bool withMipmaps, Notices& notices);

// Level `level` alone of the image of records already chosen (0 is the
// image itself); none where TMToBitmap would give none, or when the image
// has no such level with pixels. Fills in the choice's size with the
// level's.
std::unique_ptr<Bitmap> TMLevelToBitmap(const TTMFile& tm, TmChoice& choice, std::int32_t level, Notices& notices);

// The smallest level of the image whose longer side is at least `side`
// (level 0 when none is that large).
std::int32_t SmallestLevelAtLeast(const TTMFile& tm, const TmChoice& choice, std::int64_t side);

std::string TMHeaderText(const TTMFile& tm);
std::string TMInfoText(const TTMFile& tm);

}  // namespace morvek
