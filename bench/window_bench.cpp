// The window's commands against the core work they wrap, under Qt's
// offscreen platform: opening and sorting a million-entry archive, comparing
// it with a copy of itself, and showing a 2048 x 2048 picture (by selection
// and by "+").

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <vector>

#include "BigArchive.h"
#include "NoDialogs.h"
#include "browser/CatalogueModel.h"
#include "browser/FolderTreeModel.h"
#include "compare/ArchiveCompare.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/xarc/Extract.h"
#include "formats/xmg/XmgBitmap.h"
#include "imaging/Brightness.h"
#include "preview/PictureView.h"
#include "support/TempDir.h"
#include "window/TForm1.h"

namespace {

using namespace morvek;

using bench::NoDialogs;

struct Fixture {
    testing::TempDir dir;
    std::string million = dir / "million.xarc";
    std::string sameBytes = dir / "same bytes.xarc";
    std::string picture = dir / "picture.xarc";
    std::string empty = dir / "empty.xarc";
    NoDialogs dialogs;

    Fixture()
    {
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        bench::WriteManyEntryArchive(million, 1'000'000, 4);
        std::filesystem::copy_file(million, sameBytes);
        const std::uint8_t fill[3] = {40, 90, 200};
        // Two of them: a selection changing between them decodes each time
        // (the picture shown last is shown again without a decode).
        const std::string xmg = fixtures::EncodeXmg(fixtures::TestCard(2048, 2048, fill), fill);
        testing::WriteFile(picture, fixtures::BuildXArc({{"big.xmg", xmg}, {"big too.xmg", xmg}}));
        testing::WriteFile(empty, fixtures::BuildXArc({}));
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Settle()
{
    QApplication::processEvents();
}

// The window's controls, found by their names as a user's tool would.
template <class Control> Control& ControlOf(app::TForm1& form, const char* name)
{
    return *form.findChild<Control*>(QLatin1String(name));
}

QTableView& ListView1(app::TForm1& form)
{
    return ControlOf<QTableView>(form, "ListView1");
}

void SelectRow(app::TForm1& form, int row)
{
    QTableView& list = ListView1(form);
    list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void BM_ReadXArc(benchmark::State& state)
{
    for (auto _ : state) {
        TXArc archive;
        Notices notices;
        ReadXArc(Shared().million, archive, notices);
        benchmark::DoNotOptimize(archive.Entries.data());
    }
}
BENCHMARK(BM_ReadXArc)->Unit(benchmark::kMillisecond);

// Opens the million-entry archive, after `openedBefore` when given (outside
// the time), until the list shows its entries; the folder pane fills a
// moment later, its folders found on a worker, and is waited for outside
// the time.
void TimeOpeningTheMillion(benchmark::State& state, const std::string* openedBefore)
{
    app::TForm1 form(Shared().dialogs);
    form.show();
    Settle();
    auto& folders = static_cast<app::FolderTreeModel&>(*ControlOf<QTreeView>(form, "FolderPane").model());
    for (auto _ : state) {
        if (openedBefore) {
            state.PauseTiming();
            form.OpenArchive(*openedBefore);
            Settle();
            state.ResumeTiming();
        }
        form.OpenArchive(Shared().million);
        ListView1(form).viewport()->repaint();
        state.PauseTiming();
        if (folders.Tree().Folders().size() < 2)
            state.SkipWithError("the folders were not found");
        Settle();
        state.ResumeTiming();
    }
}

// The same archive opened again each time: the list keeps the layout of
// its rows, and the recent list is as it was.
void BM_OpenArchiveInTheWindow(benchmark::State& state)
{
    TimeOpeningTheMillion(state, nullptr);
}
BENCHMARK(BM_OpenArchiveInTheWindow)->Unit(benchmark::kMillisecond);

// Opened after an empty archive: the list lays out a million rows afresh
// and the recent list is written.
void BM_OpenArchiveAfterAnEmptyOne(benchmark::State& state)
{
    TimeOpeningTheMillion(state, &Shared().empty);
}
BENCHMARK(BM_OpenArchiveAfterAnEmptyOne)->Unit(benchmark::kMillisecond);

// What a comparison cannot do without: both catalogues read.
void BM_ReadXArcOfBoth(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& path : {Shared().million, Shared().sameBytes}) {
            TXArc archive;
            Notices notices;
            ReadXArc(path, archive, notices);
            benchmark::DoNotOptimize(archive.Entries.data());
        }
}
BENCHMARK(BM_ReadXArcOfBoth)->Unit(benchmark::kMillisecond);

// The archive opened compared with a copy of its bytes: the other catalogue
// read, every entry of both paired and hashed, the rows shown with their
// statuses.
void BM_CompareInTheWindow(benchmark::State& state)
{
    app::TForm1 form(Shared().dialogs);
    form.show();
    form.OpenArchive(Shared().million);
    Settle();
    auto& compare = *form.findChild<app::ArchiveCompare*>();
    for (auto _ : state) {
        compare.CompareWith(Shared().sameBytes);
        ListView1(form).viewport()->repaint();
        state.PauseTiming();
        if (!compare.Comparing())
            state.SkipWithError("the comparison failed");
        compare.Stop();
        Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompareInTheWindow)->Unit(benchmark::kMillisecond);

void BM_StableSortOfEntryIndices(benchmark::State& state)
{
    app::CatalogueModel model;
    TXArc archive;
    Notices notices;
    ReadXArc(Shared().million, archive, notices);
    model.Fill(&archive);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::int32_t> rows(archive.Entries.size());
        std::iota(rows.begin(), rows.end(), 0);
        state.ResumeTiming();
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::int32_t a, std::int32_t b) { return model.CompareEntries(column, a, b) < 0; });
        benchmark::DoNotOptimize(rows.data());
    }
    model.Fill(nullptr);
}
BENCHMARK(BM_StableSortOfEntryIndices)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SortInTheWindow(benchmark::State& state)
{
    app::TForm1 form(Shared().dialogs);
    form.show();
    form.OpenArchive(Shared().million);
    Settle();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        form.OpenArchive(Shared().million);  // back to catalogue order
        state.ResumeTiming();
        form.ListView1ColumnClick(column);
        ListView1(form).viewport()->repaint();
    }
}
BENCHMARK(BM_SortInTheWindow)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Whether the processor's caches still hold the last picture's memory when
// the next one is shown: in a loop of nothing else they do; between two
// selections in the window other work has mostly taken them.
enum class Caches { Kept, Emptied };

// Walks a buffer larger than the caches hold, outside the time.
void EmptyCaches(benchmark::State& state)
{
    static std::vector<std::uint8_t> elsewhere(std::size_t{128} << 20);
    state.PauseTiming();
    for (std::size_t at = 0; at < elsewhere.size(); at += 64)
        ++elsewhere[at];
    benchmark::DoNotOptimize(elsewhere.data());
    state.ResumeTiming();
}

void PictureWorkAlone(benchmark::State& state, Caches caches)
{
    TXArc archive;
    Notices notices;
    ReadXArc(Shared().picture, archive, notices);
    for (auto _ : state) {
        if (caches == Caches::Emptied)
            EmptyCaches(state);
        TMemoryStream stream;
        ExtractToStream(0, archive, Shared().picture, stream, notices);
        TXMGFile xmg;
        ReadXMG(stream.Bytes(), xmg, notices);
        auto bitmap = XMGToBitmap(xmg, notices);
        AdjustBrightness(*bitmap, 1.05);
        benchmark::DoNotOptimize(bitmap->Bytes());
    }
}

void BM_PictureWorkAlone(benchmark::State& state)
{
    PictureWorkAlone(state, Caches::Kept);
}
BENCHMARK(BM_PictureWorkAlone)->Unit(benchmark::kMillisecond);

void BM_PictureWorkAloneCachesEmptied(benchmark::State& state)
{
    PictureWorkAlone(state, Caches::Emptied);
}
BENCHMARK(BM_PictureWorkAloneCachesEmptied)->Unit(benchmark::kMillisecond);

void SelectPictureInTheWindow(benchmark::State& state, Caches caches)
{
    app::TForm1 form(Shared().dialogs);
    form.show();
    form.OpenArchive(Shared().picture);
    Settle();
    int row = 0;
    for (auto _ : state) {
        ListView1(form).clearSelection();
        Settle();
        if (caches == Caches::Emptied)
            EmptyCaches(state);
        row = 1 - row;
        SelectRow(form, row);
        Settle();
        ControlOf<app::PictureView>(form, "Image1").repaint();
    }
}

void BM_SelectPictureInTheWindow(benchmark::State& state)
{
    SelectPictureInTheWindow(state, Caches::Kept);
}
BENCHMARK(BM_SelectPictureInTheWindow)->Unit(benchmark::kMillisecond);

void BM_SelectPictureInTheWindowCachesEmptied(benchmark::State& state)
{
    SelectPictureInTheWindow(state, Caches::Emptied);
}
BENCHMARK(BM_SelectPictureInTheWindowCachesEmptied)->Unit(benchmark::kMillisecond);

void BM_PressPlusInTheWindow(benchmark::State& state)
{
    app::TForm1 form(Shared().dialogs);
    form.show();
    form.OpenArchive(Shared().picture);
    SelectRow(form, 0);
    Settle();
    QToolButton& plus = ControlOf<QToolButton>(form, "SpeedButton1");
    app::PictureView& image = ControlOf<app::PictureView>(form, "Image1");
    for (auto _ : state) {
        plus.click();
        image.repaint();
    }
}
BENCHMARK(BM_PressPlusInTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shared();  // the archives are written before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
