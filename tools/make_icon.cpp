// make_icon DIR: draws the application icon (the shapes of
// packaging/morvek-extractor.svg) as DIR/<size>x<size>.png for the usual
// icon sizes, smoothing edges by 4 x 4 samples per pixel.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/PictureWriters.h"

namespace {

using Colour = std::array<double, 3>;

Colour Hex(unsigned value)
{
    return {static_cast<double>((value >> 16) & 0xFF), static_cast<double>((value >> 8) & 0xFF),
            static_cast<double>(value & 0xFF)};
}

struct Shape {
    std::function<bool(double, double)> contains;  // in the 256-unit box
    Colour colour;
};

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
        const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
}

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

// The pixel's colour over a white background (PNG here carries no alpha).
std::uint32_t PixelColour(int x, int y, int size)
{
    constexpr int kSamples = 4;
    Colour sum{};
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const double px = (x + (sx + 0.5) / kSamples) * 256.0 / size;
            const double py = (y + (sy + 0.5) / kSamples) * 256.0 / size;
            Colour colour = Hex(0xFFFFFF);
            for (const Shape& shape : Shapes())
                if (shape.contains(px, py))
                    colour = shape.colour;
            for (int c = 0; c < 3; ++c)
                sum[static_cast<std::size_t>(c)] += colour[static_cast<std::size_t>(c)];
        }
    }
    const auto channel = [&](int c) {
        return static_cast<std::uint32_t>(std::lround(sum[static_cast<std::size_t>(c)] / (kSamples * kSamples)));
    };
    return channel(0) | channel(1) << 8 | channel(2) << 16;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon DIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        auto bitmap = morvek::Bitmap::Create(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                bitmap->SetPixel(x, y, PixelColour(x, y, size));
        morvek::WritePng(*bitmap, (std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size) + ".png")).string());
    }
    return 0;
}
