// Pictures given to import: cut short, or claiming far more pixels than
// their bytes hold, they are refused before memory is taken; good ones,
// top-down BMPs included, read as written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fixtures/RgbPicture.h"
#include "imaging/PictureReaders.h"
#include "imaging/PictureWriters.h"

namespace morvek {
namespace {

using namespace morvek::fixtures;

const std::uint8_t kFill[3] = {30, 160, 90};

// Encodes a test card with this library's own writers, so every case starts from a well-formed
// file of a known size.
std::string Encoded(PictureFormat format, std::int32_t width = 40, std::int32_t height = 24)
{
    return EncodePicture(*ToBitmap(TestCard(width, height, kFill)), format);
}

ByteView View(const std::string& bytes)
{
    return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Writes the value's four bytes low byte first at offset at; a negative value goes as two's
// complement, so -5 becomes FB FF FF FF.
void PutLE32(std::string& bytes, std::size_t at, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The frame header's height and width (big-endian) of a baseline JPEG.
std::string JpegClaiming(std::uint16_t width, std::uint16_t height)
{
    std::string bytes = Encoded(PictureFormat::Jpeg);
    // In a baseline frame header, the marker is followed by a 2-byte length and a precision byte,
    // then by the height at +5 and the width at +7, each big-endian.
    const std::size_t frame = bytes.find("\xFF\xC0");
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

std::string BmpClaiming(std::int32_t width, std::int32_t height)
{
    // With the usual 40-byte info header, a BMP keeps its width at offset 18 and its height at 22.
    std::string bytes = Encoded(PictureFormat::Bmp);
    PutLE32(bytes, 18, width);
    PutLE32(bytes, 22, height);
    return bytes;
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* says;
};

class RefusedPictureTest : public ::testing::TestWithParam<RefusedCase> {};

// Each case must fail, and its reason must contain the expected phrase.
TEST_P(RefusedPictureTest, SaysWhy)
{
    const Result<std::unique_ptr<Bitmap>> picture = DecodePicture(View(GetParam().bytes), "p");
    ASSERT_FALSE(picture);
    EXPECT_NE(picture.Reason().find(GetParam().says), std::string::npos) << picture.Reason();
}

std::string CutShort(std::string bytes)
{
    // Keeps two thirds of the bytes, for example 300 bytes become 200.
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

// Test names come from the case names. The top-down case uses a negative height, and its reason
// still gives 16384 x 16384.
INSTANTIATE_TEST_SUITE_P(
    Pictures, RefusedPictureTest,
    ::testing::Values(
        RefusedCase{"TruncatedBmp", CutShort(Encoded(PictureFormat::Bmp)), "the file ends after"},
        RefusedCase{"TruncatedJpeg", CutShort(Encoded(PictureFormat::Jpeg)), "Premature end of JPEG file"},
        RefusedCase{"BmpClaimingHugeSize", BmpClaiming(16384, 16384), "claims 16384 x 16384 pixels"},
        RefusedCase{"TopDownBmpClaimingHugeSize", BmpClaiming(16384, -16384), "claims 16384 x 16384 pixels"},
        RefusedCase{"JpegClaimingHugeSize", JpegClaiming(16384, 16384), "claims 16384 x 16384 pixels"},
        RefusedCase{"ZeroHeightBmp", BmpClaiming(40, 0), "has no pixels"},
        RefusedCase{"ZeroWidthBmp", BmpClaiming(0, 24), "has no pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureImportLimits, ATopDownBmpReadsAsTheBottomUpOne)
{
    const std::string bottomUp = Encoded(PictureFormat::Bmp, 7, 5);
    // The same rows stored top first, as a negative height says.
    std::string topDown = bottomUp;
    // BMP rows are padded to a multiple of 4 bytes: 7 * 3 = 21 becomes 24.
    const std::size_t rowBytes = (7 * 3 + 3) & ~std::size_t{3};
    // A 14-byte file header plus the 40-byte info header, with no palette before the 24-bit
    // pixels.
    const std::size_t pixelsAt = 54;
    // Row r of the top-down copy takes row 4 - r of the bottom-up file, reversing the five rows.
    for (std::size_t row = 0; row < 5; ++row)
        std::memcpy(topDown.data() + pixelsAt + row * rowBytes, bottomUp.data() + pixelsAt + (4 - row) * rowBytes,
                    rowBytes);
    PutLE32(topDown, 22, -5);
    const auto expected = DecodePicture(View(bottomUp), "b");
    const auto read = DecodePicture(View(topDown), "t");
    ASSERT_TRUE(expected) << expected.Reason();
    ASSERT_TRUE(read) << read.Reason();
    ASSERT_EQ((*read)->Height(), 5);
    // Both must decode to the same pixel bytes.
    EXPECT_TRUE(std::equal((*read)->Bytes(), (*read)->Bytes() + (*read)->ByteCount(), (*expected)->Bytes()));
}

TEST(PictureImportLimits, LargePicturesThatTheirBytesCanHoldAreRead)
{
    // A flat PNG compresses about 1000 to 1; it is within its budget.
    const Result<std::unique_ptr<Bitmap>> picture =
        DecodePicture(View(EncodePicture(*ToBitmap(TestCard(3000, 3000, kFill)), PictureFormat::Png)), "big");
    // 3000 x 3000 pixels from a small file must still be read, so the size limit must weigh the
    // claim against the file's bytes and not refuse on size alone.
    ASSERT_TRUE(picture) << picture.Reason();
    EXPECT_EQ((*picture)->Width(), 3000);
}

}  // namespace
}  // namespace morvek
