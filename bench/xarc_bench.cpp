// Catalogue reading against its floor: one memchr pass over the same
// catalogue bytes already in memory.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BigArchive.h"
#include "formats/xarc/XArc.h"

namespace {

constexpr std::int32_t kEntries = 1'000'000;

struct CatalogueFixture {
    std::string path;
    std::string catalogue;  // the header and catalogue bytes

    CatalogueFixture()
        : path((std::filesystem::temp_directory_path() / "morvek-bench-1m.xarc").string())
    {
        morvek::bench::WriteManyEntryArchive(path, kEntries, 4);
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        morvek::TXArc archive;
        morvek::ReadXArc(path, archive);
        catalogue = all.substr(0, static_cast<std::size_t>(archive.BaseOffset));
    }
    ~CatalogueFixture() { std::filesystem::remove(path); }
};

CatalogueFixture& Fixture()
{
    static CatalogueFixture fixture;
    return fixture;
}

void BM_MemchrOverCatalogue(benchmark::State& state)
{
    const std::string& bytes = Fixture().catalogue;
    for (auto _ : state) {
        std::size_t zeros = 0;
        const char* at = bytes.data();
        const char* end = at + bytes.size();
        while (const void* hit = std::memchr(at, 0, static_cast<std::size_t>(end - at))) {
            ++zeros;
            at = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(zeros);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemchrOverCatalogue)->Unit(benchmark::kMillisecond);

void BM_ReadXArc(benchmark::State& state)
{
    const std::string& path = Fixture().path;
    for (auto _ : state) {
        morvek::TXArc archive;
        benchmark::DoNotOptimize(morvek::ReadXArc(path, archive));
        if (archive.Count() != kEntries)
            state.SkipWithError("wrong entry count");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Fixture().catalogue.size()));
}
BENCHMARK(BM_ReadXArc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
