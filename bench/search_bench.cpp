// A whole game at once: a folder of 50 archives holding 1,000,000 entries.
// Opening the folder as the window does (the walk, and every catalogue read
// and summed up, on two threads) against reading the same catalogues one
// after another on one thread, and finding names in all of them against one
// memchr pass over all their names.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BigArchive.h"
#include "browse/ArchiveFolder.h"
#include "browse/NamePattern.h"
#include "formats/xarc/XArc.h"

namespace {

constexpr int kArchives = 50;
constexpr std::int32_t kEntriesEach = 20'000;
constexpr unsigned kThreads = 2;

struct GameFixture {
    std::filesystem::path folder;
    std::vector<morvek::FoundArchive> found;
    std::vector<morvek::LoadedArchive> loaded;

    GameFixture() : folder(std::filesystem::temp_directory_path() / "morvek-bench-game")
    {
        std::filesystem::remove_all(folder);
        for (int a = 0; a < kArchives; ++a) {
            const std::filesystem::path sub = folder / ("part" + std::to_string(a % 5));
            std::filesystem::create_directories(sub);
            morvek::bench::WriteManyEntryArchive((sub / ("a" + std::to_string(a) + ".xarc")).string(), kEntriesEach, 4);
        }
        found = morvek::FindArchives(folder.string()).archives;
        loaded = morvek::LoadArchives(found, kThreads);
    }
    ~GameFixture() { std::filesystem::remove_all(folder); }
};

GameFixture& Fixture()
{
    static GameFixture fixture;
    return fixture;
}

// The baseline: each catalogue read with ReadXArc, one after another.
void BM_ReadXArcOneAfterAnother(benchmark::State& state)
{
    const GameFixture& game = Fixture();
    for (auto _ : state)
        for (const morvek::FoundArchive& archive : game.found) {
            morvek::TXArc catalogue;
            morvek::Notices notices;
            morvek::ReadXArc(archive.path, catalogue, notices);
            benchmark::DoNotOptimize(catalogue.Entries.data());
        }
}
BENCHMARK(BM_ReadXArcOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the window does to open the folder: the walk, and every archive read
// and summed up, on two threads.
void BM_OpenGameFolder(benchmark::State& state)
{
    const GameFixture& game = Fixture();
    for (auto _ : state) {
        const std::vector<morvek::ArchiveSummary> summaries =
            morvek::SummariseArchives(morvek::FindArchives(game.folder.string()).archives, kThreads);
        benchmark::DoNotOptimize(summaries.data());
    }
}
BENCHMARK(BM_OpenGameFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one memchr over every name of every archive, for a byte none
// holds.
void BM_MemchrOverAllNames(benchmark::State& state)
{
    const GameFixture& game = Fixture();
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const morvek::LoadedArchive& archive : game.loaded) {
            const auto& names = archive.catalogue->Names;
            benchmark::DoNotOptimize(std::memchr(names.data(), '\x01', names.size()));
            bytes += names.size();
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemchrOverAllNames)->Unit(benchmark::kMillisecond);

void BM_FindNameInAllArchives(benchmark::State& state)
{
    const GameFixture& game = Fixture();
    const morvek::NamePattern pattern("QZX");
    for (auto _ : state)
        benchmark::DoNotOptimize(morvek::MarkMatchesInEach(pattern, game.loaded, kThreads).data());
}
BENCHMARK(BM_FindNameInAllArchives)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
