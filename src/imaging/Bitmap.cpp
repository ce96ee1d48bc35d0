#include "Bitmap.h"

#include <algorithm>
#include <cstring>

namespace morvek {

bool Bitmap::CanProvide(std::int64_t width, std::int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::unique_ptr<Bitmap> Bitmap::Create(std::int64_t width, std::int64_t height)
{
    if (!CanProvide(width, height))
        return nullptr;
    std::unique_ptr<Bitmap> bitmap(new Bitmap);
    bitmap->width_ = static_cast<std::int32_t>(width);
    bitmap->height_ = static_cast<std::int32_t>(height);
    bitmap->pixels_.assign(static_cast<std::size_t>(width * height * 3), 0xFF);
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

std::uint32_t Bitmap::Pixel(std::int32_t x, std::int32_t y) const
{
    const std::uint8_t* pixel = Row(y) + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
}

bool Bitmap::Resize(std::int64_t width, std::int64_t height)
{
    if (!CanProvide(width, height))
        return false;
    if (width == width_) {
        pixels_.resize(static_cast<std::size_t>(width * height * 3), 0xFF);
    } else {
        std::vector<std::uint8_t> resized(static_cast<std::size_t>(width * height * 3), 0xFF);
        const std::size_t keptRowBytes = static_cast<std::size_t>(std::min<std::int64_t>(width, width_)) * 3;
        const std::int64_t keptRows = std::min<std::int64_t>(height, height_);
        for (std::int64_t y = 0; y < keptRows && keptRowBytes > 0; ++y)
            std::memcpy(resized.data() + static_cast<std::size_t>(y * width * 3), Row(static_cast<std::int32_t>(y)),
                        keptRowBytes);
        pixels_ = std::move(resized);
    }
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);
    return true;
}

}  // namespace morvek
