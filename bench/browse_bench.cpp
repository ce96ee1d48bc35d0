// The entry browser on 1,000,000 entries: the name filter against one
// memchr pass over the same names, and the folder tree against reading the
// catalogue it is built from.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "BigArchive.h"
#include "browse/FolderTree.h"
#include "browse/NamePattern.h"
#include "formats/xarc/XArc.h"

namespace {

constexpr std::int32_t kEntries = 1'000'000;

struct BrowseFixture {
    std::string path;
    morvek::TXArc archive;

    BrowseFixture() : path((std::filesystem::temp_directory_path() / "morvek-bench-browse-1m.xarc").string())
    {
        morvek::bench::WriteManyEntryArchive(path, kEntries, 4);
        morvek::Notices notices;
        morvek::ReadXArc(path, archive, notices);
    }
    ~BrowseFixture() { std::filesystem::remove(path); }
};

BrowseFixture& Fixture()
{
    static BrowseFixture fixture;
    return fixture;
}

// The floor: one memchr over every name's bytes, for a byte none holds.
void BM_MemchrOverNames(benchmark::State& state)
{
    const auto& names = Fixture().archive.Names;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(names.data(), '\x01', names.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_MemchrOverNames)->Unit(benchmark::kMillisecond);

// What typing into the filter box costs per key: a few letters, in either
// case, found in some names.
void BM_FilterNames(benchmark::State& state)
{
    const morvek::NamePattern pattern("QZX");
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.MarkMatches(Fixture().archive).data());
    const std::vector<std::uint8_t> marks = pattern.MarkMatches(Fixture().archive);
    state.counters["matches"] = static_cast<double>(std::count(marks.begin(), marks.end(), 1));
}
BENCHMARK(BM_FilterNames)->Unit(benchmark::kMillisecond);

// With wildcards: the longest plain part is searched for, and only the
// names holding it are matched in full.
void BM_FilterNamesWithWildcards(benchmark::State& state)
{
    const morvek::NamePattern pattern("data\\7*q?x");
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.MarkMatches(Fixture().archive).data());
}
BENCHMARK(BM_FilterNamesWithWildcards)->Unit(benchmark::kMillisecond);

void BM_ReadXArc(benchmark::State& state)
{
    for (auto _ : state) {
        morvek::TXArc archive;
        morvek::Notices notices;
        morvek::ReadXArc(Fixture().path, archive, notices);
        benchmark::DoNotOptimize(archive.Entries.data());
    }
}
BENCHMARK(BM_ReadXArc)->Unit(benchmark::kMillisecond);

void BM_BuildFolderTree(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const morvek::FolderTree tree = morvek::FolderTree::Build(Fixture().archive);
        bytes = tree.MemoryBytes();
        benchmark::DoNotOptimize(tree.Folders().data());
    }
    state.counters["bytes_per_entry"] = static_cast<double>(bytes) / kEntries;
}
BENCHMARK(BM_BuildFolderTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
