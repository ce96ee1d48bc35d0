// make_icon DIR SIZE...: draws the application icon (the shapes of
// packaging/morvek-extractor.svg) as DIR/<size>x<size>.png for each size,
// smoothing edges by 4 x 4 samples per pixel. Like the SVG, the icon has no
// background: pixels outside the shapes are transparent.

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Colour = std::array<double, 3>;

// Splits 0xRRGGBB into channels, so 0x4A90D9 gives 74, 144 and 217.
Colour Hex(unsigned value)
{
    return {static_cast<double>((value >> 16) & 0xFF), static_cast<double>((value >> 8) & 0xFF),
            static_cast<double>(value & 0xFF)};
}

struct Shape {
    std::function<bool(double, double)> contains;  // in the 256-unit box
    Colour colour;
};

// A point inside the box is clamped into the box shrunk by r, and it is covered if it lies within
// r of that clamped point. Only the corners are affected, and r = 0 covers the whole box.
std::function<bool(double, double)> RoundedRect(double x, double y, double w, double h, double r)
{
    return [=](double px, double py) {
        if (px < x || py < y || px > x + w || py > y + h)
            return false;
        const double cx = std::clamp(px, x + r, x + w - r);
        const double cy = std::clamp(py, y + r, y + h - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
}

std::function<bool(double, double)> Circle(double cx, double cy, double r)
{
    return [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; };
}

std::function<bool(double, double)> Triangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    return [=](double px, double py) {
        const auto side = [&](double x1, double y1, double x2, double y2) {
            return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
        };
        // Each side value is the cross product sign of the point against one edge. Points on an
        // edge count as inside.
        const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
        // Requiring all three signs to agree in either direction accepts both windings of the
        // corners.
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
}

// The list is built on first use and kept for later calls. Order matters, since later shapes cover
// earlier ones.
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {RoundedRect(64, 28, 128, 112, 0), Hex(0xFFFFFF)},
        {RoundedRect(76, 40, 104, 88, 0), Hex(0x4A90D9)},
        {Circle(160, 62, 12), Hex(0xF5C542)},
        {Triangle(76, 128, 128, 80, 180, 128), Hex(0x3FA34D)},
        {RoundedRect(28, 96, 200, 132, 16), Hex(0x5C3A1A)},
        {RoundedRect(36, 104, 184, 116, 10), Hex(0x8B5A2B)},
        {RoundedRect(20, 80, 216, 32, 0), Hex(0xA0692F)},
        {RoundedRect(112, 140, 32, 24, 4), Hex(0xD9B36C)},
    };
    return shapes;
}

// The pixel as red, green, blue and alpha: the share of samples the shapes
// cover gives the alpha, and the covered samples alone give the colour, as
// PNG keeps colours not multiplied by their alpha.
std::array<std::uint8_t, 4> PixelRgba(int x, int y, int size)
{
    constexpr int kSamples = 4;
    Colour sum{};
    int covered = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            // Samples sit at the centres of a 4 x 4 grid and are scaled into the 256-unit box. At
            // size 16, pixel 0 with sx = 0 samples x = 2.
            const double px = (x + (sx + 0.5) / kSamples) * 256.0 / size;
            const double py = (y + (sy + 0.5) / kSamples) * 256.0 / size;
            const Shape* top = nullptr;
            for (const Shape& shape : Shapes())
                if (shape.contains(px, py))
                    top = &shape;
            if (!top)
                continue;
            ++covered;
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += top->colour[c];
        }
    }
    // A pixel with no covered samples is fully transparent black.
    if (covered == 0)
        return {0, 0, 0, 0};
    const auto byte = [](double value) { return static_cast<std::uint8_t>(std::lround(value)); };
    // Eight covered samples give alpha 255 * 8 / 16 = 127.5, which rounds to 128.
    return {byte(sum[0] / covered), byte(sum[1] / covered), byte(sum[2] / covered),
            byte(255.0 * covered / (kSamples * kSamples))};
}

bool WriteIcon(int size, const std::filesystem::path& path)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (std::uint8_t channel : PixelRgba(x, y, size))
                pixels.push_back(channel);
    // libpng's simplified API needs the struct zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed at size * 4 bytes.
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        return true;
    // On failure, libpng leaves its error text in image.message.
    std::fprintf(stderr, "make_icon: %s: %s\n", path.c_str(), image.message);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The throwing overload is used, so a folder that cannot be made ends the program with an
    // exception.
    std::filesystem::create_directories(folder);
    for (int i = 2; i < argc; ++i) {
        // atoi returns 0 for text that is not a number, so such arguments fail the range check
        // below.
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icon: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const std::string side = std::to_string(size);
        // Size 48 writes 48x48.png. The first failure stops the program with exit code 1, and
        // files already written stay in place.
        if (!WriteIcon(size, folder / (side + "x" + side + ".png")))
            return 1;
    }
    return 0;
}
