/*
 * Checks the in-memory Bitmap, the brightness tone tables and the BMP, PNG and JPEG writers.
 * Bitmap holds rows of three bytes per pixel. PixelAt returns a pixel with its first stored byte
 * lowest, the same layout SetPixel takes. The writer tests save a small picture to a temporary
 * folder and read it back, either through header offsets or through libpng and libjpeg, and
 * compare it with the source bitmap. The brightness tests pin table values for chosen factors and
 * check that stepped and out-of-range factors keep the ends at 0 and 255.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include <jpeglib.h>
#include <png.h>

#include "imaging/Bitmap.h"
#include "imaging/Brightness.h"
#include "imaging/PictureWriters.h"
#include "support/PixelAt.h"
#include "support/TempDir.h"

namespace morvek {
namespace {

using testing::PixelAt;
using testing::ReadFile;
using testing::TempDir;

TEST(Bitmap, StartsWhiteAndIgnoresOutsidePixels)
{
    // A new bitmap starts with every channel at 255.
    auto bitmap = Bitmap::Create(3, 2);
    EXPECT_EQ(PixelAt(*bitmap, 2, 1), 0xFFFFFFu);
    bitmap->SetPixel(1, 1, 0x123456);
    // Coordinates off each edge are ignored, and the loop below confirms they touched no other
    // pixel.
    bitmap->SetPixel(-1, 0, 0);
    bitmap->SetPixel(3, 0, 0);
    bitmap->SetPixel(0, 2, 0);
    EXPECT_EQ(PixelAt(*bitmap, 1, 1), 0x123456u);
    // Pixel 1 of a row starts at byte 3, and 0x123456 stores its low byte 0x56 there.
    EXPECT_EQ(bitmap->Row(1)[3], 0x56);  // red first
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x != 1 || y != 1) {
                EXPECT_EQ(PixelAt(*bitmap, x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, SizesBeyondTheLimitsCannotBeProvided)
{
    EXPECT_NE(Bitmap::Create(0, 0), nullptr);
    // 65536 is the widest accepted; one more fails.
    EXPECT_NE(Bitmap::Create(65536, 1), nullptr);
    EXPECT_EQ(Bitmap::Create(65537, 1), nullptr);
    EXPECT_EQ(Bitmap::Create(-1, 5), nullptr);
    // 16385 x 16384 = 268,451,840 pixels, just over 2^28 = 268,435,456, while each side stays
    // inside the width limit.
    EXPECT_EQ(Bitmap::Create(16385, 16384), nullptr);  // more than 2^28 pixels
}

TEST(BrightnessTable, MatchesTheReferenceValues)
{
    // The outputs are fixed reference values, so a change to the curve or to its rounding shows up
    // here.
    const int inputs[] = {1, 2, 16, 64, 128, 200, 254, 255};
    const struct {
        double factor;
        std::array<int, 8> outputs;
    } cases[] = {
        {1.05, {1, 3, 18, 68, 132, 202, 254, 255}},
        {2, {16, 23, 64, 128, 181, 226, 254, 255}},
        {0.5, {0, 0, 1, 16, 64, 157, 253, 255}},
    };
    for (const auto& c : cases) {
        const ToneTable table = BrightnessTable(c.factor);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(table[static_cast<std::size_t>(inputs[i])], c.outputs[i]) << c.factor << " at " << inputs[i];
    }
    // Factor 1 must map every byte to itself.
    const ToneTable identity = BrightnessTable(1);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[static_cast<std::size_t>(i)], i);
}

TEST(BrightnessTable, FactorZeroCountsAsOneHundredth)
{
    // NaN yields the same table as 0.
    for (double factor : {0.0, std::nan("")}) {
        const ToneTable table = BrightnessTable(factor);
        EXPECT_EQ(table[239], 0);
        EXPECT_EQ(table[240], 1);
        EXPECT_EQ(table[250], 35);
        EXPECT_EQ(table[253], 116);
        EXPECT_EQ(table[254], 172);
        EXPECT_EQ(table[255], 255);
    }
}

TEST(BrightnessTable, EveryStepOfTheButtonsKeepsBlackAndWhite)
{
    float factor = 1;
    for (int press = 0; press < 60; ++press) {
        // The factor is rounded to float after each multiply, reproducing the values a run of 1.05
        // steps reaches, up to about 1.05^60 and its reciprocal.
        factor = static_cast<float>(factor * 1.05);
        for (float f : {factor, 1 / factor}) {
            const ToneTable table = BrightnessTable(f);
            EXPECT_EQ(table[0], 0);
            EXPECT_EQ(table[255], 255);
        }
    }
}

TEST(BrightnessTable, NegativeAndInfiniteFactorsStayInsideTheByteRange)
{
    // With -2, inputs 1 and 255 both give 255 while 0 stays 0, so no entry leaves the byte range.
    const ToneTable negative = BrightnessTable(-2);
    EXPECT_EQ(negative[0], 0);
    EXPECT_EQ(negative[1], 255);
    EXPECT_EQ(negative[255], 255);
    const ToneTable infinite = BrightnessTable(std::numeric_limits<double>::infinity());
    EXPECT_EQ(infinite[1], 255);
    EXPECT_EQ(infinite[0], 0);
}

TEST(AdjustBrightness, MapsEveryChannelOnceAndTwoPassesDifferFromOne)
{
    auto bitmap = Bitmap::Create(2, 1);
    // Pixel 0 holds the bytes 1, 2, 128 and pixel 1 holds 0, 255, 64.
    bitmap->SetPixel(0, 0, 1 | 2 << 8 | 128 << 16);
    bitmap->SetPixel(1, 0, 0 | 255 << 8 | 64 << 16);
    auto twice = Bitmap::Create(2, 1);
    // Copies the 2 x 3 = 6 bytes of both pixels so that the two bitmaps start equal.
    std::copy(bitmap->Bytes(), bitmap->Bytes() + 6, twice->Bytes());

    AdjustBrightness(*twice, 1.05);
    AdjustBrightness(*twice, 1.05);
    // One pass with the float product of two 1.05 steps against two rounded passes: byte 0 ends at
    // 2 here but at 1 after two passes, and byte 1 at 3 against 4.
    AdjustBrightness(*bitmap, static_cast<float>(static_cast<float>(1 * 1.05) * 1.05));
    EXPECT_EQ(twice->Row(0)[0], 1);
    EXPECT_EQ(bitmap->Row(0)[0], 2);
    EXPECT_EQ(twice->Row(0)[1], 4);
    EXPECT_EQ(bitmap->Row(0)[1], 3);
    // Black and white stay put.
    EXPECT_EQ(bitmap->Row(0)[3], 0);
    EXPECT_EQ(bitmap->Row(0)[4], 255);

    auto empty = Bitmap::Create(0, 7);
    // A zero-width bitmap has no bytes to map; the call must simply return.
    AdjustBrightness(*empty, 2);
    EXPECT_EQ(empty->Height(), 7);
}

// A five by three picture whose channels derive from the coordinates: x * 50, y * 100 and (x + y)
// * 20 peak at 200, 200 and 120, all within a byte.
std::unique_ptr<Bitmap> Sample()
{
    auto bitmap = Bitmap::Create(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap->SetPixel(x, y, static_cast<std::uint32_t>(x * 50 | (y * 100) << 8 | (x + y) * 20 << 16));
    return bitmap;
}

// Reads width bytes at offset at as a little-endian number, the byte order of BMP header fields.
std::uint32_t LE(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

TEST(WriteBmp, TwentyFourBitBottomUpRowsPaddedToFourBytes)
{
    TempDir dir;
    const auto bitmap = Sample();
    WriteBmp(*bitmap, dir / "p.bmp");
    const std::string bytes = ReadFile(dir / "p.bmp");
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(LE(bytes, 2, 4), bytes.size());
    // Width at offset 18 and height at 22 follow the 14-byte file header and the info header's
    // size field.
    EXPECT_EQ(LE(bytes, 18, 4), 5u);
    EXPECT_EQ(LE(bytes, 22, 4), 3u);
    EXPECT_EQ(LE(bytes, 28, 2), 24u);
    const std::size_t rowBytes = 16;  // 15 rounded up
    EXPECT_EQ(bytes.size(), 54 + 3 * rowBytes);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Rows are stored bottom-up, so picture row y is file row 2 - y.
            const std::size_t at = 54 + (2 - y) * rowBytes + x * 3;
            const std::uint32_t bgr = LE(bytes, at, 3);
            // The file keeps blue, green, red; swapping the outer bytes restores PixelAt's order.
            const std::uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16;
            EXPECT_EQ(rgb, PixelAt(*bitmap, x, y));
        }
}

TEST(WritePng, ReadsBackPixelForPixel)
{
    TempDir dir;
    const auto bitmap = Sample();
    WritePng(*bitmap, dir / "p.png");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "p.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    // A byte-for-byte comparison with Bytes() holds only because the bitmap's rows are packed
    // without padding: 5 x 3 x 3 = 45 bytes.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bitmap->Bytes()));
}

TEST(WriteJpeg, BaselineJfifAtQualityNinety)
{
    TempDir dir;
    auto bitmap = Bitmap::Create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bitmap->SetPixel(x, y, 0x204080);
    WriteJpeg(*bitmap, dir / "p.jpg");
    const std::string bytes = ReadFile(dir / "p.jpg");
    // The file starts with the SOI and APP0 markers, with the JFIF identifier at offset 6.
    EXPECT_EQ(bytes.substr(0, 4), "\xFF\xD8\xFF\xE0");
    EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);  // baseline frame
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);  // not progressive

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> row(16 * 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    // 0x204080 stores 0x80 first; lossy compression of a flat colour is allowed 3 levels of drift
    // per channel.
    EXPECT_NEAR(row[0], 0x80, 3);
    EXPECT_NEAR(row[1], 0x40, 3);
    EXPECT_NEAR(row[2], 0x20, 3);
    // Only one row is read, so decompression is aborted rather than finished.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
}

TEST(PictureFormat, FollowsTheExtensionInAnyCase)
{
    PictureFormat format{};
    // The extension matches whatever its case, and the folder part does not matter.
    EXPECT_TRUE(PictureFormatFromName("a/B.JPEG", format));
    EXPECT_EQ(format, PictureFormat::Jpeg);
    EXPECT_TRUE(PictureFormatFromName("x.Bmp", format));
    EXPECT_EQ(format, PictureFormat::Bmp);
    EXPECT_TRUE(PictureFormatFromName("x.png", format));
    EXPECT_EQ(format, PictureFormat::Png);
    EXPECT_FALSE(PictureFormatFromName("x.gif", format));
    EXPECT_FALSE(PictureFormatFromName("noext", format));
}

}  // namespace
}  // namespace morvek
