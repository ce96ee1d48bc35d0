// Mesh reading against one memcpy of the vertex bytes, and the level-3
// summary on the same mesh.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "fixtures/CirBuilder.h"
#include "formats/cir/Cir.h"
#include "formats/cir/CirText.h"

namespace {

constexpr std::int32_t kVertices = 1'000'000;

// Built once on first use: a CIR file with 64 bones and one large mesh, shared by every benchmark
// here.
const std::string& MeshBytes()
{
    static const std::string bytes = [] {
        morvek::fixtures::CirFixture cir;
        cir.bones.resize(64);
        cir.meshes = {morvek::fixtures::LargeMesh(kVertices, kVertices / 2, 60)};
        return morvek::fixtures::BuildCir(cir);
    }();
    return bytes;
}

void BM_MemcpyVertexBytes(benchmark::State& state)
{
    // The copy takes the vertex array's byte count from the start of the file bytes, not from the
    // vertex array itself.
    const std::size_t size = std::size_t{kVertices} * sizeof(morvek::TCirVertex);
    const std::string& source = MeshBytes();
    for (auto _ : state) {
        // The buffer is uninitialised and newly allocated each iteration, so its page faults fall
        // inside the timed copy.
        auto target = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(target.get(), source.data(), size);
        benchmark::DoNotOptimize(target.get());
    }
}
BENCHMARK(BM_MemcpyVertexBytes)->Unit(benchmark::kMillisecond);

// The same copy into memory that is already mapped: the floor without page faults.
void BM_MemcpyVertexBytesWarm(benchmark::State& state)
{
    const std::size_t size = std::size_t{kVertices} * sizeof(morvek::TCirVertex);
    const std::string& source = MeshBytes();
    // Allocated and zero-filled once before timing, so every page is already mapped when the
    // copies run.
    std::string target(size, '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_MemcpyVertexBytesWarm)->Unit(benchmark::kMillisecond);

void BM_ReadCirFile(benchmark::State& state)
{
    const morvek::ByteView bytes = morvek::AsBytes(MeshBytes());
    for (auto _ : state) {
        // A fresh file and notices each iteration, so nothing read before carries into the next
        // run.
        morvek::TCirFile cir;
        morvek::Notices notices;
        benchmark::DoNotOptimize(morvek::ReadCirFile(bytes, cir, notices));
    }
}
BENCHMARK(BM_ReadCirFile)->Unit(benchmark::kMillisecond);

void BM_CirSummaryTextLevel3(benchmark::State& state)
{
    morvek::TCirFile cir;
    morvek::Notices notices;
    // Read once outside the loop, so only the summary text is timed.
    morvek::ReadCirFile(morvek::AsBytes(MeshBytes()), cir, notices);
    for (auto _ : state)
        benchmark::DoNotOptimize(morvek::CirSummaryText(cir, 3));
}
BENCHMARK(BM_CirSummaryTextLevel3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
