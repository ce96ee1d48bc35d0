// Thumbnails of a 4096 x 4096 texture and picture, as `morvek thumbnail -s
// 256` makes them, against rendering as `morvek render` does: the texture's
// smallest level of at least 256 pixels drawn alone, the picture whole,
// each then encoded as PNG. Everything in memory, so only the work counts.

#include <benchmark/benchmark.h>

#include "BigPictures.h"
#include "formats/DecodeEntry.h"
#include "formats/tm/TmPicture.h"
#include "imaging/PictureWriters.h"

namespace {

using namespace morvek;

constexpr std::int32_t kThumbnailSide = 256;

void EncodePng(const Bitmap* picture)
{
    if (picture)
        benchmark::DoNotOptimize(EncodePicture(*picture, PictureFormat::Png));
}

void BM_RenderSmallestLevelAtLeast256(benchmark::State& state)
{
    const std::string& bytes = bench::BigTexture();
    for (auto _ : state) {
        TTMFile tm;
        Notices notices;
        ReadTM(AsBytes(bytes), tm, notices);
        TmChoice choice = ChooseTmChunks(tm, 1);
        EncodePng(TMLevelToBitmap(tm, choice, SmallestLevelAtLeast(tm, choice, kThumbnailSide), notices).get());
    }
}
BENCHMARK(BM_RenderSmallestLevelAtLeast256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfTexture(benchmark::State& state)
{
    const std::string& bytes = bench::BigTexture();
    for (auto _ : state)
        EncodePng(DrawThumbnail(EntryKind::Tm, AsBytes(bytes), kThumbnailSide).bitmap.get());
}
BENCHMARK(BM_ThumbnailOfTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPicture(benchmark::State& state)
{
    const std::string& bytes = bench::BigLumaChromaXmg();
    for (auto _ : state)
        EncodePng(DecodeEntry(EntryKind::Xmg, AsBytes(bytes), {}).picture.bitmap.get());
}
BENCHMARK(BM_RenderPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfPicture(benchmark::State& state)
{
    const std::string& bytes = bench::BigLumaChromaXmg();
    for (auto _ : state)
        EncodePng(DrawThumbnail(EntryKind::Xmg, AsBytes(bytes), kThumbnailSide).bitmap.get());
}
BENCHMARK(BM_ThumbnailOfPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
