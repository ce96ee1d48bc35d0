// Taking a change back and making it again in an archive of 1,000,000
// entries, as the window's Edit menu does: the plan's step, and the entries
// the list counts; a rename, a delete (which changes the entries listed),
// and a delete taken back after the archive was saved (the entry comes
// back as an added one). What the list then shows is timed apart (the
// planned catalogue), as after any change.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "BigArchive.h"
#include "_MyFunc/UserEvents.h"
#include "document/ArchiveEditing.h"

namespace {

using namespace morvek;

constexpr std::int32_t kEntries = 1000000;

const std::string& ArchivePath()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "morvek-undo-bench";
        std::filesystem::create_directories(folder);
        const std::string made = (folder / "1m.xarc").string();
        bench::WriteManyEntryArchive(made, kEntries, 4);
        return made;
    }();
    return path;
}

enum class Change { Rename, Delete, DeleteSaved };

// The archive with one change planned, as one step.
app::ArchiveEditing& Editing(Change change)
{
    static std::map<Change, app::ArchiveEditing> editings;
    auto [place, made] = editings.try_emplace(change);
    app::ArchiveEditing& editing = place->second;
    if (made) {
        editing.ArchiveOpened(ArchivePath(), kEntries);
        const Result<void> planned = editing.AsOneStep("change", [&] {
            return change == Change::Rename ? editing.Rename(kEntries / 2, "renamed.bin")
                                            : editing.Remove({kEntries / 2});
        });
        if (planned.Failed())
            std::abort();
        const std::string saved = (std::filesystem::path(ArchivePath()).parent_path() / "saved.xarc").string();
        if (change == Change::DeleteSaved && editing.SaveTo(saved).Failed())
            std::abort();
    }
    return editing;
}

void BM_Undo(benchmark::State& state)
{
    app::ArchiveEditing& editing = Editing(static_cast<Change>(state.range(0)));
    for (auto _ : state) {
        if (!editing.Undo())
            std::abort();
        state.PauseTiming();
        editing.Redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Arg(static_cast<int>(Change::Rename))->Arg(static_cast<int>(Change::Delete))
    ->Arg(static_cast<int>(Change::DeleteSaved))
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Redo(benchmark::State& state)
{
    app::ArchiveEditing& editing = Editing(static_cast<Change>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        editing.Undo();
        state.ResumeTiming();
        if (!editing.Redo())
            std::abort();
    }
}
BENCHMARK(BM_Redo)->Arg(static_cast<int>(Change::Rename))->Arg(static_cast<int>(Change::Delete))
    ->Arg(static_cast<int>(Change::DeleteSaved))
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlannedCatalogue(benchmark::State& state)
{
    app::ArchiveEditing& editing = Editing(Change::Rename);
    for (auto _ : state)
        benchmark::DoNotOptimize(editing.PlannedCatalogue());
}
BENCHMARK(BM_PlannedCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
