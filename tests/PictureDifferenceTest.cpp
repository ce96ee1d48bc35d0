// How far two pictures of one size are apart, pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/PictureDifference.h"

namespace morvek {
namespace {

// Both bitmaps start equal at 5 x 3 pixels; each case then changes channels of b only, and
// ComparePixels must count every pixel with any changed channel once and report the largest
// channel gap. For example, the case changing pixel (0, 0) by +5 and -9 gives one pixel and a gap
// of 9.
TEST(PictureDifference, CountsPixelsWithAnyChannelUnequalAndTheLargestChannelGap)
{
    struct Change {
        std::int32_t x, y, channel, by;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::int64_t pixels;
        std::int32_t largest;
    };
    const std::vector<Case> cases = {
        {"the same pixels", {}, 0, 0},
        {"one channel of one pixel, up", {{2, 1, 0, 3}}, 1, 3},
        {"one channel of one pixel, down", {{4, 2, 2, -100}}, 1, 100},
        {"two channels of one pixel count one pixel", {{0, 0, 1, 5}, {0, 0, 2, -9}}, 1, 9},
        {"the last pixel of the last row", {{4, 2, 1, 1}}, 1, 1},
        {"pixels in two rows", {{1, 0, 0, 1}, {3, 2, 2, 155}}, 2, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = Bitmap::Create(5, 3);
        const auto b = Bitmap::Create(5, 3);
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 5; ++x)
                for (auto* bitmap : {a.get(), b.get()})
                    bitmap->SetPixel(x, y, 0x646464u + static_cast<std::uint32_t>(x * 10 + y));
        for (const Change& change : c.changes) {
            // Channels are addressed in the row's bytes at x * 3 + channel, so {4, 2, 2, -100}
            // reaches the third channel of the last pixel of the last row.
            std::uint8_t& channel = b->Row(change.y)[change.x * 3 + change.channel];
            // The sum is taken in int and clamped to 0..255 before narrowing, so a change never
            // wraps around the byte.
            channel = static_cast<std::uint8_t>(std::clamp(channel + change.by, 0, 255));
        }
        const PixelDifference difference = ComparePixels(*a, *b);
        EXPECT_EQ(difference.pixels, c.pixels);
        EXPECT_EQ(difference.largest, c.largest);
    }
}

}  // namespace
}  // namespace morvek
