// Picture decoding, brightness and JPEG writing against one memcpy of a
// 4096 x 4096 24-bit bitmap (48 MiB); the XMG decoding also against
// libjpeg-turbo's own 4:2:0 to RGB conversion of the same luma and chroma.

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "BigPictures.h"
#include "formats/tm/TmPicture.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "imaging/PictureWriters.h"

namespace {

using namespace morvek;

// 4096 x 4096 pixels at 3 bytes each is 50,331,648 bytes, the 48 MiB every bitmap benchmark here
// moves.
constexpr std::size_t kBitmapBytes = std::size_t{bench::kBigSide} * bench::kBigSide * 3;

// The target is allocated inside the loop, so each round's time includes getting 48 MiB of new
// memory. make_unique_for_overwrite leaves that memory uninitialised, so only the memcpy writes
// it.
void BM_MemcpyBitmap(benchmark::State& state)
{
    const std::vector<std::uint8_t>& source = bench::BigCard().rgb;
    for (auto _ : state) {
        auto target = std::make_unique_for_overwrite<std::uint8_t[]>(kBitmapBytes);
        std::memcpy(target.get(), source.data(), kBitmapBytes);
        benchmark::DoNotOptimize(target.get());
    }
}
BENCHMARK(BM_MemcpyBitmap)->Unit(benchmark::kMillisecond);

// The target is allocated once, before the loop, so the time is the copy alone.
void BM_MemcpyBitmapWarm(benchmark::State& state)
{
    const std::vector<std::uint8_t>& source = bench::BigCard().rgb;
    std::vector<std::uint8_t> target(kBitmapBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBitmapBytes);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_MemcpyBitmapWarm)->Unit(benchmark::kMillisecond);

// Each round parses the XMG into a fresh TXMGFile and builds its bitmap, and both steps are timed.
void BM_ReadXmgAndBuildBitmap(benchmark::State& state)
{
    const ByteView bytes = AsBytes(bench::BigLumaChromaXmg());
    for (auto _ : state) {
        TXMGFile xmg;
        Notices notices;
        ReadXMG(bytes, xmg, notices);
        benchmark::DoNotOptimize(XMGToBitmap(xmg, notices));
    }
}
BENCHMARK(BM_ReadXmgAndBuildBitmap)->Unit(benchmark::kMillisecond);

// The XMG's groups as the three planes of a 4:2:0 picture: a group's four
// lumas are its tile's pixels, its Cr and Cb the tile's chroma samples.
// Tiles of other runs (the card's flat band) stay neutral grey; the
// conversion costs the same for any value.
struct YuvPlanes {
    std::vector<std::uint8_t> y, cb, cr;
};

YuvPlanes PlanesOfTheBigXmg()
{
    constexpr std::size_t side = bench::kBigSide;
    // Both chroma planes hold side * side / 4 samples, one for each 2 x 2 tile. All three planes
    // start at 128 so that untouched tiles stay grey.
    YuvPlanes planes{std::vector<std::uint8_t>(side * side, 128), std::vector<std::uint8_t>(side * side / 4, 128),
                     std::vector<std::uint8_t>(side * side / 4, 128)};
    TXMGFile xmg;
    Notices notices;
    ReadXMG(AsBytes(bench::BigLumaChromaXmg()), xmg, notices);
    const std::uint8_t* at = xmg.Data.data();
    std::size_t tile = 0;
    for (const TXMGTiles& run : xmg.Tiles) {
        // Each run opens with a code of one or two bytes, as DecodeOptCode reports, and this skips
        // past it before the run's tiles.
        at += DecodeOptCode(at[0], at[1], 0, notices).TwoBytes ? 2 : 1;
        for (int i = 0; i < run.Count; ++i, ++tile) {
            // Tiles of code 2 carry 12 bytes, which are skipped here. Tiles of any other nonzero
            // code consume no bytes in this walk.
            if (run.OptCode == 2)
                at += 12;
            if (run.OptCode != 0)
                continue;
            // Tiles count in rows of side / 2. At side 4096, tile 2049 is tx 1, ty 1, and its four
            // lumas land at rows 2 and 3, columns 2 and 3.
            const std::size_t tx = tile % (side / 2);
            const std::size_t ty = tile / (side / 2);
            for (std::size_t k = 0; k < 4; ++k)
                planes.y[(2 * ty + k / 2) * side + 2 * tx + k % 2] = at[k];
            planes.cr[ty * (side / 2) + tx] = at[4];
            planes.cb[ty * (side / 2) + tx] = at[5];
            at += 6;
        }
    }
    return planes;
}

void BM_LibjpegTurbo420ToRgb(benchmark::State& state)
{
    const YuvPlanes planes = PlanesOfTheBigXmg();
    const unsigned char* sources[3] = {planes.y.data(), planes.cb.data(), planes.cr.data()};
    // The luma rows are kBigSide bytes long and the chroma rows half that, matching the plane
    // sizes built above.
    const int strides[3] = {bench::kBigSide, bench::kBigSide / 2, bench::kBigSide / 2};
    std::vector<std::uint8_t> rgb(kBitmapBytes);
    // The handle is made and destroyed outside the timed loop. A failed conversion marks the run
    // with libjpeg-turbo's message.
    tjhandle decoder = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecodeYUVPlanes(decoder, sources, strides, TJSAMP_420, rgb.data(), bench::kBigSide, 0, bench::kBigSide,
                              TJPF_RGB, 0) != 0)
            state.SkipWithError(tjGetErrorStr2(decoder));
        benchmark::DoNotOptimize(rgb.data());
    }
    tjDestroy(decoder);
}
BENCHMARK(BM_LibjpegTurbo420ToRgb)->Unit(benchmark::kMillisecond);

void BM_TmToBitmapWithMipmaps(benchmark::State& state)
{
    TTMFile tm;
    Notices notices;
    // The texture is parsed once, before the loop, so only TMToBitmap is timed, with a fresh
    // TmChoice each round.
    ReadTM(AsBytes(bench::BigTexture()), tm, notices);
    for (auto _ : state) {
        TmChoice choice;
        benchmark::DoNotOptimize(TMToBitmap(tm, 1, true, choice, notices));
    }
}
BENCHMARK(BM_TmToBitmapWithMipmaps)->Unit(benchmark::kMillisecond);

std::unique_ptr<Bitmap> BigBitmap()
{
    auto bitmap = Bitmap::Create(bench::kBigSide, bench::kBigSide);
    // The copy needs Bytes() to hold at least kBitmapBytes.
    std::memcpy(bitmap->Bytes(), bench::BigCard().rgb.data(), kBitmapBytes);
    return bitmap;
}

void BM_AdjustBrightness(benchmark::State& state)
{
    auto bitmap = BigBitmap();
    for (auto _ : state) {
        // The same bitmap is adjusted again each round and never restored, so each round starts
        // from the previous round's result.
        AdjustBrightness(*bitmap, 1.05);
        benchmark::DoNotOptimize(bitmap->Bytes());
    }
}
BENCHMARK(BM_AdjustBrightness)->Unit(benchmark::kMillisecond);

void BM_WriteJpeg(benchmark::State& state)
{
    auto bitmap = BigBitmap();
    const std::string path = (std::filesystem::temp_directory_path() / "morvek-bench.jpg").string();
    // Every round writes to the same temporary path, and the file is removed only after the last
    // round.
    for (auto _ : state)
        WriteJpeg(*bitmap, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
