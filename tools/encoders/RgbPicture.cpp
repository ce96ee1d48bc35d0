/*
 * Fills a picture in three regions: the top sixth takes the flat colour, the lower-left quarter
 * below the middle is a checkerboard, and everything else is a gradient.
 */
#include "RgbPicture.h"

namespace morvek::encoders {

RgbPicture TestCard(std::int32_t width, std::int32_t height, const std::uint8_t flat[3])
{
    RgbPicture picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.At(x, y);
            if (y < height / 6) {
                pixel[0] = flat[0];
                pixel[1] = flat[1];
                pixel[2] = flat[2];
            } else if (x < width / 4 && y > height / 2) {
                // Cells are 4 by 4 pixels, alternating along both axes.
                const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
                pixel[0] = dark ? 20 : 240;
                pixel[1] = dark ? 20 : 60;
                pixel[2] = dark ? 90 : 30;
            } else {
                // The divisor is guarded for width 1, and x = width-1 reaches 255; with width 5, x
                // = 2 gives 127.
                pixel[0] = static_cast<std::uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
                pixel[1] = static_cast<std::uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
                // Blue falls as red and green rise, from 255 at the origin to 0 at the far corner.
                pixel[2] = static_cast<std::uint8_t>(255 - (pixel[0] + pixel[1]) / 2);
            }
        }
    }
    return picture;
}

}  // namespace morvek::encoders
