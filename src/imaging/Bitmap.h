#pragma once
// A 24-bit picture: rows top to bottom, three bytes per pixel in the order
// red, green, blue. A new bitmap is white; writing a pixel outside it has no
// effect.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "_MyFunc/PackedArray.h"

namespace morvek {

class Bitmap {
public:
    // Pictures beyond these cannot be provided (the builders then give none).
    static constexpr std::int64_t kMaxSide = 65536;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    // A white bitmap, or none when the size cannot be provided.
    static std::unique_ptr<Bitmap> Create(std::int64_t width, std::int64_t height);
    // The same with its bytes left as they come, for a builder that writes
    // every one of them: filling it first would cost as much again.
    static std::unique_ptr<Bitmap> CreateUnpainted(std::int64_t width, std::int64_t height);
    static bool CanProvide(std::int64_t width, std::int64_t height);
    // Why a picture of this size has no bitmap.
    static std::string LimitText(std::int64_t width, std::int64_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 3; }

    std::uint8_t* Row(std::int32_t y) { return pixels_.data() + static_cast<std::size_t>(y) * RowBytes(); }
    const std::uint8_t* Row(std::int32_t y) const { return pixels_.data() + static_cast<std::size_t>(y) * RowBytes(); }
    std::uint8_t* Bytes() { return pixels_.data(); }
    const std::uint8_t* Bytes() const { return pixels_.data(); }
    std::size_t ByteCount() const { return pixels_.size(); }

    // Packed colour: red in the lowest byte, then green, then blue.
    void SetPixel(std::int64_t x, std::int64_t y, std::uint32_t color);

private:
    Bitmap() = default;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PackedArray<std::uint8_t> pixels_;
};

}  // namespace morvek
