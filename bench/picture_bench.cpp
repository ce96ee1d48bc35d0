// Picture decoding, brightness and JPEG writing against one memcpy of a
// 4096 x 4096 24-bit bitmap (48 MiB).

#include <benchmark/benchmark.h>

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

constexpr std::size_t kBitmapBytes = std::size_t{bench::kBigSide} * bench::kBigSide * 3;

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

void BM_ReadXmgAndBuildBitmap(benchmark::State& state)
{
    const ByteView bytes = AsBytes(bench::BigLumaChromaXmg());
    for (auto _ : state) {
        TXMGFile xmg;
        ReadXMG(bytes, xmg);
        benchmark::DoNotOptimize(XMGToBitmap(xmg));
    }
}
BENCHMARK(BM_ReadXmgAndBuildBitmap)->Unit(benchmark::kMillisecond);

void BM_TmToBitmapWithMipmaps(benchmark::State& state)
{
    TTMFile tm;
    ReadTM(AsBytes(bench::BigTexture()), tm);
    for (auto _ : state) {
        TmChoice choice;
        benchmark::DoNotOptimize(TMToBitmap(tm, 1, true, choice));
    }
}
BENCHMARK(BM_TmToBitmapWithMipmaps)->Unit(benchmark::kMillisecond);

std::unique_ptr<Bitmap> BigBitmap()
{
    auto bitmap = Bitmap::Create(bench::kBigSide, bench::kBigSide);
    std::memcpy(bitmap->Bytes(), bench::BigCard().rgb.data(), kBitmapBytes);
    return bitmap;
}

void BM_AdjustBrightness(benchmark::State& state)
{
    auto bitmap = BigBitmap();
    for (auto _ : state) {
        AdjustBrightness(*bitmap, 1.05);
        benchmark::DoNotOptimize(bitmap->Bytes());
    }
}
BENCHMARK(BM_AdjustBrightness)->Unit(benchmark::kMillisecond);

void BM_WriteJpeg(benchmark::State& state)
{
    auto bitmap = BigBitmap();
    const std::string path = (std::filesystem::temp_directory_path() / "morvek-bench.jpg").string();
    for (auto _ : state)
        WriteJpeg(*bitmap, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
