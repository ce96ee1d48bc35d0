/*
 * Builds bitmaps within the size limits and writes single pixels. CreateUnpainted checks the size,
 * stores both sides and sizes the byte array; Create adds a white fill on top, so a refused size
 * gives no bitmap from either builder.
 */
#include "Bitmap.h"

#include <algorithm>

namespace morvek {

bool Bitmap::CanProvide(std::int64_t width, std::int64_t height)
{
    // Each side is checked before the product, so the product is at most 65536 * 65536 = 2^32,
    // well within 64 bits.
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::string Bitmap::LimitText(std::int64_t width, std::int64_t height)
{
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than a bitmap can hold (" + std::to_string(kMaxSide) + " pixels a side, " +
           std::to_string(kMaxPixels) + " pixels in all)";
}

std::unique_ptr<Bitmap> Bitmap::Create(std::int64_t width, std::int64_t height)
{
    std::unique_ptr<Bitmap> bitmap = CreateUnpainted(width, height);
    if (bitmap)
        std::fill(bitmap->pixels_.begin(), bitmap->pixels_.end(), 0xFF);
    return bitmap;
}

std::unique_ptr<Bitmap> Bitmap::CreateUnpainted(std::int64_t width, std::int64_t height)
{
    if (!CanProvide(width, height))
        return nullptr;
    std::unique_ptr<Bitmap> bitmap(new Bitmap);
    bitmap->width_ = static_cast<std::int32_t>(width);
    bitmap->height_ = static_cast<std::int32_t>(height);
    // Three bytes a pixel; the narrowing casts above hold because CanProvide kept both sides at
    // most 65536.
    bitmap->pixels_.resize(static_cast<std::size_t>(width * height * 3));
    return bitmap;
}

void Bitmap::SetPixel(std::int64_t x, std::int64_t y, std::uint32_t color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    std::uint8_t* pixel = Row(static_cast<std::int32_t>(y)) + x * 3;
    pixel[0] = static_cast<std::uint8_t>(color);
    pixel[1] = static_cast<std::uint8_t>(color >> 8);
    pixel[2] = static_cast<std::uint8_t>(color >> 16);
}

}  // namespace morvek
