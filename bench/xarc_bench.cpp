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

    CatalogueFixture() : path((std::filesystem::temp_directory_path() / "morvek-bench-1m.xarc").string())
    {
        morvek::bench::WriteManyEntryArchive(path, kEntries, 4);
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        morvek::TXArc archive;
        morvek::Notices notices;
        morvek::ReadXArc(path, archive, notices);
        // ReadXArc sets BaseOffset to where the entry data starts, so this keeps just the header
        // and catalogue bytes for the memchr floor.
        catalogue = all.substr(0, static_cast<std::size_t>(archive.BaseOffset));
    }
    ~CatalogueFixture() { std::filesystem::remove(path); }
};

CatalogueFixture& Fixture()
{
    // A function-local static builds the fixture on first use only, so the million-entry archive
    // is written once per process and its destructor removes it at exit.
    static CatalogueFixture fixture;
    return fixture;
}

// The floor of the parse: memchr finds each name's end, then the record's
// two integers are stepped over.
void BM_MemchrOverNames(benchmark::State& state)
{
    const std::string& bytes = Fixture().catalogue;
    for (auto _ : state) {
        std::size_t names = 0;
        // Scanning starts 12 bytes in, past the header, at the first record's name.
        const char* at = bytes.data() + 12;
        const char* end = bytes.data() + bytes.size();
        while (at < end) {
            const void* zero = std::memchr(at, 0, static_cast<std::size_t>(end - at));
            if (!zero)
                break;
            ++names;
            // The next record begins after the name's zero byte and its two 4-byte integers; a
            // name "a" thus moves the cursor 1 + 1 + 8 = 10 bytes.
            at = static_cast<const char*>(zero) + 1 + 8;
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemchrOverNames)->Unit(benchmark::kMillisecond);

void BM_ReadXArc(benchmark::State& state)
{
    const std::string& path = Fixture().path;
    for (auto _ : state) {
        morvek::TXArc archive;
        morvek::Notices notices;
        benchmark::DoNotOptimize(morvek::ReadXArc(path, archive, notices));
        // The count check guards against a parse that stops early and would look fast.
        if (archive.Count() != kEntries)
            state.SkipWithError("wrong entry count");
    }
    // The rate uses the same catalogue byte count as the memchr benchmark, so the two throughputs
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Fixture().catalogue.size()));
}
BENCHMARK(BM_ReadXArc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
