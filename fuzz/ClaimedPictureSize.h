#pragma once
// The size a PNG, JPEG or BMP file claims in its header, read before the
// readers are called: the small picture target passes over files that claim
// large pictures, whose bitmaps would cost it more time than all the rest.
// Only a filter for speed: a claim it cannot find lets the file through.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "_MyFunc/ByteCursor.h"

namespace morvek::fuzz {

struct ClaimedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

namespace claim_detail {

inline std::uint32_t ReadBE(ByteCursor& in, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | in.ReadLE<std::uint8_t>();
    return value;
}

inline bool StartsWith(ByteView bytes, std::string_view signature)
{
    return AsText(bytes).substr(0, signature.size()) == signature;
}

// IHDR's width and height follow the signature and the chunk's length and
// type.
inline ClaimedSize Png(ByteView bytes)
{
    ByteCursor in(bytes);
    in.Skip(16);
    const std::uint32_t width = ReadBE(in, 4);
    return {width, ReadBE(in, 4)};
}

// The first start-of-frame segment's height and width, after its length
// and precision.
inline std::optional<ClaimedSize> Jpeg(ByteView bytes)
{
    ByteCursor in(bytes);
    in.Skip(2);
    while (in.Remaining() > 0) {
        if (in.ReadLE<std::uint8_t>() != 0xFF)
            return std::nullopt;
        std::uint8_t marker = in.ReadLE<std::uint8_t>();
        while (marker == 0xFF && in.Remaining() > 0)
            marker = in.ReadLE<std::uint8_t>();
        const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone)
            continue;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        const std::uint32_t length = ReadBE(in, 2);
        if (frame) {
            in.Skip(1);
            const std::uint32_t height = ReadBE(in, 2);
            return ClaimedSize{ReadBE(in, 2), height};
        }
        if (marker == 0xDA || length < 2)
            return std::nullopt;
        in.Skip(length - 2);
    }
    return std::nullopt;
}

// Width and height after the file header and the info header's size: 16-bit
// in the old core header, 32-bit (the height signed) in the others.
inline ClaimedSize Bmp(ByteView bytes)
{
    ByteCursor in(bytes);
    in.Skip(14);
    if (in.ReadLE<std::uint32_t>() == 12) {
        const std::int64_t width = in.ReadLE<std::uint16_t>();
        return {width, std::abs(std::int64_t{in.ReadLE<std::int16_t>()})};
    }
    const std::int64_t width = in.ReadLE<std::int32_t>();
    return {width, std::abs(std::int64_t{in.ReadLE<std::int32_t>()})};
}

}  // namespace claim_detail

inline std::optional<ClaimedSize> ClaimedPictureSize(ByteView bytes)
{
    using namespace claim_detail;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"))
        return Png(bytes);
    if (StartsWith(bytes, "\xFF\xD8\xFF"))
        return Jpeg(bytes);
    if (StartsWith(bytes, "BM"))
        return Bmp(bytes);
    return std::nullopt;
}

}  // namespace morvek::fuzz
