// Encoding a 4096 x 4096 picture as a lossless XMG against reading and
// drawing the result, the work a preview of it does.

#include <benchmark/benchmark.h>

#include "BigPictures.h"
#include "formats/xmg/XmgBitmap.h"
#include "formats/xmg/XmgEncode.h"

namespace {

using namespace morvek;

const Bitmap& Picture()
{
    static const std::unique_ptr<Bitmap> picture = fixtures::ToBitmap(bench::BigCard());
    return *picture;
}

XmgFileHeader Header()
{
    XmgFileHeader header;
    header.Unknown1 = 3;
    header.Red = 40;
    header.Green = 90;
    header.Blue = 160;
    return header;
}

void BM_EncodeLosslessXmg(benchmark::State& state)
{
    const Bitmap& picture = Picture();  // made once, before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeXmg(picture, Header(), XmgEncoding::Lossless));
}
BENCHMARK(BM_EncodeLosslessXmg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadXmgAndBuildBitmapOfTheEncoded(benchmark::State& state)
{
    static const std::string bytes = EncodeXmg(Picture(), Header(), XmgEncoding::Lossless);
    for (auto _ : state) {
        TXMGFile xmg;
        Notices notices;
        ReadXMG(AsBytes(bytes), xmg, notices);
        benchmark::DoNotOptimize(XMGToBitmap(xmg, notices));
    }
}
BENCHMARK(BM_ReadXmgAndBuildBitmapOfTheEncoded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
