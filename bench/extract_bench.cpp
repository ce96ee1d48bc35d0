// Extraction of one big entry against its floor: an in-kernel copy
// (copy_file_range) of the same byte range of the same archive into a new
// file. The entry's offset inside the archive is not page-aligned, as in any
// real archive, and costs both sides the same.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "_MyFunc/SafeFiles.h"
#include "_MyFunc/Streams.h"
#include "formats/xarc/Extract.h"
#include "formats/xarc/XArcWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kEntrySize = 1 << 30;

struct BigEntryFixture {
    fs::path folder = fs::temp_directory_path() / "morvek-bench-extract";
    std::string archivePath = (folder / "big.xarc").string();
    morvek::TXArc archive;

    BigEntryFixture()
    {
        fs::create_directories(folder / "out");
        morvek::TFileStream out = morvek::TFileStream::Create(archivePath);
        morvek::WriteXArcCatalogue(out, {{"big.bin", kEntrySize}});
        std::vector<char> block(std::size_t{1} << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 2654435761u >> 13);
        for (std::int32_t written = 0; written < kEntrySize; written += static_cast<std::int32_t>(block.size()))
            out.Write(block.data(), block.size());
        morvek::Notices notices;
        morvek::ReadXArc(archivePath, archive, notices);
    }
    ~BigEntryFixture() { fs::remove_all(folder); }
};

BigEntryFixture& Fixture()
{
    static BigEntryFixture fixture;
    return fixture;
}

// Both sides write a new file into a page cache with no dirty pages left
// from before, so that neither pays for the other's write-back.
void StartClean(benchmark::State& state, const fs::path& target)
{
    state.PauseTiming();
    fs::remove(target);
    ::sync();
    state.ResumeTiming();
}

void BM_CopyFileRangeOfTheEntry(benchmark::State& state)
{
    BigEntryFixture& fixture = Fixture();
    const morvek::TXArcFileHeader& entry = fixture.archive.Entries[0];
    const std::string target = (fixture.folder / "out" / "direct.bin").string();
    for (auto _ : state) {
        StartClean(state, target);
        const morvek::FileHandle from(::open(fixture.archivePath.c_str(), O_RDONLY | O_CLOEXEC));
        const morvek::FileHandle to(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        loff_t offset = entry.Start;
        for (std::int64_t left = entry.Size; left > 0;) {
            const ssize_t n =
                ::copy_file_range(from.Fd(), &offset, to.Fd(), nullptr, static_cast<std::size_t>(left), 0);
            if (n <= 0) {
                state.SkipWithError("copy_file_range failed");
                break;
            }
            left -= n;
        }
    }
    fs::remove(target);
    state.SetBytesProcessed(state.iterations() * kEntrySize);
}
BENCHMARK(BM_CopyFileRangeOfTheEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExtractTheEntry(benchmark::State& state)
{
    BigEntryFixture& fixture = Fixture();
    for (auto _ : state) {
        StartClean(state, fixture.folder / "out" / "big.bin");
        morvek::EntryExtractor extractor(fixture.archive, fixture.archivePath, (fixture.folder / "out").string());
        if (extractor.Extract(0).outcome != morvek::ExtractOutcome::Written)
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(state.iterations() * kEntrySize);
}
BENCHMARK(BM_ExtractTheEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
