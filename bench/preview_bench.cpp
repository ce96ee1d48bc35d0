// Opening the hex and text views (offscreen) on a 1 GiB entry against the
// same on a 1 KiB entry: the views read only what they show, so the size of
// the entry must not show in the time.

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <cstdlib>

#include "NoDialogs.h"
#include "fixtures/XArcBuilder.h"
#include "support/TempDir.h"
#include "window/TForm1.h"

namespace {

using namespace morvek;

using bench::NoDialogs;

constexpr std::int32_t kKiB = 1024;
constexpr std::int32_t kGiB = 1 << 30;

// Lines of 39 characters and a line break: 1 KiB of them fills the view as
// a larger entry does, so both paint the same screenful and only the size
// of the entry differs.
std::string TextLines(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += std::string(39, static_cast<char>('a' + text.size() / 40 % 26)) + "\n";
    text.resize(bytes);
    return text;
}

std::string Binary(std::size_t bytes)
{
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(i * 7 + 1);
    return data;
}

struct Fixture {
    testing::TempDir dir;
    std::string smallBinary = dir / "small-bin.xarc";
    std::string hugeBinary = dir / "huge-bin.xarc";
    std::string smallText = dir / "small-text.xarc";
    std::string hugeText = dir / "huge-text.xarc";
    NoDialogs dialogs;

    Fixture()
    {
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        fixtures::WriteSparseXArc(smallBinary, {}, "small.bin", kKiB, Binary(kKiB));
        fixtures::WriteSparseXArc(hugeBinary, {}, "huge.bin", kGiB, Binary(64 * kKiB));
        fixtures::WriteSparseXArc(smallText, {}, "small.txt", kKiB, TextLines(kKiB));
        // Only the head is written: the views never read past what they show.
        fixtures::WriteSparseXArc(hugeText, {}, "huge.txt", kGiB, TextLines(8 * 1024 * kKiB));
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Selects the archive's one entry again and again; each time the view opens
// on it afresh and paints.
void OpenTheViewOn(benchmark::State& state, const std::string& archive, const char* view)
{
    app::TForm1 form(Shared().dialogs);
    form.resize(1000, 800);
    form.show();
    form.OpenArchive(archive);
    QApplication::processEvents();
    auto& list = *form.findChild<QTableView*>(QStringLiteral("ListView1"));
    auto& shown = *form.findChild<QAbstractScrollArea*>(QLatin1String(view));
    for (auto _ : state) {
        list.clearSelection();
        QApplication::processEvents();
        list.selectionModel()->select(list.model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
        shown.viewport()->repaint();
    }
    if (!shown.isVisible())
        state.SkipWithError("the view did not open");
}

void BM_HexViewOn1KiB(benchmark::State& state)
{
    OpenTheViewOn(state, Shared().smallBinary, "HexView");
}
void BM_HexViewOn1GiB(benchmark::State& state)
{
    OpenTheViewOn(state, Shared().hugeBinary, "HexView");
}
void BM_TextViewOn1KiB(benchmark::State& state)
{
    OpenTheViewOn(state, Shared().smallText, "TextPreview");
}
void BM_TextViewOn1GiB(benchmark::State& state)
{
    OpenTheViewOn(state, Shared().hugeText, "TextPreview");
}
BENCHMARK(BM_HexViewOn1KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexViewOn1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextViewOn1KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextViewOn1GiB)->Unit(benchmark::kMillisecond);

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
