/*
 * Scales bitmaps down to fit a given side, copying those that already fit, and lays up to four
 * fitted pictures on a white square. ScaledToFit derives both new sides from the longer one with
 * ScaledSide and hands the resampling to stb_image_resize in sRGB. FourInASquare calls it for each
 * cell, and Paste copies each result row by row at a centred offset.
 */
#include "Thumbnail.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cstring>

namespace morvek {

namespace {

// A side scaled by `side` / `longest`, rounded, at least one pixel.
std::int32_t ScaledSide(std::int64_t length, std::int64_t longest, std::int32_t side)
{
    // Rounds half up in integers. A 1000×300 picture fitted to 128 gives (300 × 128 + 500) / 1000
    // = 38. A 1000×1 picture would give 0, which becomes 1.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (length * side + longest / 2) / longest));
}

void Paste(Bitmap& into, const Bitmap& picture, std::int32_t left, std::int32_t top)
{
    // The picture must lie wholly inside `into`. left is in pixels, hence three bytes each.
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        std::memcpy(into.Row(top + y) + 3 * static_cast<std::size_t>(left), picture.Row(y), picture.RowBytes());
}

}  // namespace

std::unique_ptr<Bitmap> ScaledToFit(const Bitmap& picture, std::int32_t side)
{
    if (side < 1)
        return nullptr;
    // 64-bit, so that length × side in ScaledSide cannot overflow.
    const std::int64_t longest = std::max(picture.Width(), picture.Height());
    if (longest <= side) {
        std::unique_ptr<Bitmap> copy = Bitmap::CreateUnpainted(picture.Width(), picture.Height());
        if (copy)
            std::memcpy(copy->Bytes(), picture.Bytes(), picture.ByteCount());
        return copy;
    }
    const std::int32_t width = ScaledSide(picture.Width(), longest, side);
    const std::int32_t height = ScaledSide(picture.Height(), longest, side);
    std::unique_ptr<Bitmap> scaled = Bitmap::CreateUnpainted(width, height);
    // Three channels and no alpha, flags 0. A failed allocation or resize returns null.
    if (!scaled || !stbir_resize_uint8_srgb(picture.Bytes(), picture.Width(), picture.Height(),
                                            static_cast<int>(picture.RowBytes()), scaled->Bytes(), width, height,
                                            static_cast<int>(scaled->RowBytes()), 3, STBIR_ALPHA_CHANNEL_NONE, 0))
        return nullptr;
    return scaled;
}

std::unique_ptr<Bitmap> FourInASquare(const std::vector<const Bitmap*>& pictures, std::int32_t side)
{
    // Whatever Create leaves in the bitmap is overwritten with 0xFF, which is white.
    std::unique_ptr<Bitmap> square = Bitmap::Create(side, side);
    if (!square)
        return nullptr;
    std::fill_n(square->Bytes(), square->ByteCount(), 0xFF);
    // With an odd side, the last row and column stay white: side 101 gives cells of 50.
    const std::int32_t cell = side / 2;
    // Pictures past the fourth are ignored. A picture that cannot be fitted leaves its cell white.
    for (std::size_t i = 0; i < std::min<std::size_t>(pictures.size(), 4); ++i) {
        const std::unique_ptr<Bitmap> fitted = ScaledToFit(*pictures[i], cell);
        if (!fitted)
            continue;
        const auto column = static_cast<std::int32_t>(i % 2), row = static_cast<std::int32_t>(i / 2);
        // Centred in its cell. In a 50-pixel cell, a 50×30 fit is placed (50 − 30) / 2 = 10 rows
        // down.
        Paste(*square, *fitted, column * cell + (cell - fitted->Width()) / 2,
              row * cell + (cell - fitted->Height()) / 2);
    }
    return square;
}

}  // namespace morvek
