// gallery_bench make ARCHIVE: an archive of 10,000 XMG pictures of 512 x 512.
// gallery_bench screen ARCHIVE CACHE: the gallery's first screen with its
//   caches cold, then with the disk cache warm, against drawing the same
//   thumbnails alone on two threads; milliseconds, best of three.
// gallery_bench scroll ARCHIVE CACHE: scrolls the gallery through every
//   picture; prints the longest time the window's thread did not turn its
//   event loop, and the process's peak memory against the thumbnails on
//   screen.
// The window runs under the offscreen platform, as in the window's tests.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "NoDialogs.h"
#include "_MyFunc/Streams.h"
#include "fixtures/XArcBuilder.h"
#include "fixtures/XmgEncoder.h"
#include "formats/DecodeEntry.h"
#include "formats/EntryFormats.h"
#include "formats/xarc/Extract.h"
#include "gallery/EntryGallery.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryThumbnails.h"
#include "window/TForm1.h"

namespace {

using namespace morvek;

constexpr int kPictures = 10000;
constexpr int kSide = 512;
// Pictures told apart by their colours; the archive repeats them.
constexpr int kDistinctPictures = 16;
// The lower part of each picture is its flat colour, so that 10,000 of them
// stay below the 2 GiB an archive's entries can start within.
constexpr int kFlatRowsFrom = kSide / 2;

fixtures::RgbPicture HalfFlatCard(const std::uint8_t fill[3])
{
    fixtures::RgbPicture card = fixtures::TestCard(kSide, kSide, fill);
    for (int y = kFlatRowsFrom; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            std::copy(fill, fill + 3, card.At(x, y));
    return card;
}

int MakeArchive(const std::string& path)
{
    std::vector<std::string> pictures;
    for (int i = 0; i < kDistinctPictures; ++i) {
        const std::uint8_t fill[3] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 9),
                                      static_cast<std::uint8_t>(i * 11)};
        pictures.push_back(fixtures::EncodeXmg(HalfFlatCard(fill), fill, XmgEncoding::Lossy));
    }
    std::string catalogue;
    for (int i = 0; i < kPictures; ++i)
        catalogue += fixtures::XArcRecord("pictures\\card" + std::to_string(100000 + i) + ".xmg",
                                          static_cast<std::int32_t>(pictures[i % kDistinctPictures].size()), 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << fixtures::XArcHeader(0, kPictures, static_cast<std::int32_t>(12 + catalogue.size())) << catalogue;
    for (int i = 0; i < kPictures; ++i)
        out << pictures[i % kDistinctPictures];
    std::cout << "each picture about " << pictures[0].size() / 1024 << " KiB\n";
    return out.good() ? 0 : 1;
}

double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The window with the archive open and the gallery shown, sized to show
// about 48 thumbnails of 128 pixels.
class GalleryWindow {
public:
    explicit GalleryWindow(const std::string& archive) : form_(dialogs_), archive_(archive)
    {
        form_.show();
        form_.resize(1350, 1300);
        form_.findChild<QSplitter*>(QStringLiteral("Splitter2"))->setSizes({900, 300});
        form_.OpenArchive(archive);
        QApplication::processEvents();
        Gallery().Toggle()->setChecked(true);
        QApplication::processEvents();
    }

    app::EntryGallery& Gallery() { return *form_.findChild<app::EntryGallery*>(); }
    QListView& View() { return *Gallery().View(); }

    // Opens the archive again: the thumbnails kept in memory go.
    void Reopen()
    {
        form_.OpenArchive(archive_);
        QApplication::processEvents();
    }

    // Paints the gallery and waits until every thumbnail painted is drawn
    // and painted; milliseconds.
    double ShowFirstScreen()
    {
        QElapsedTimer timer;
        timer.start();
        View().viewport()->repaint();
        while (Gallery().Thumbnails().Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        View().viewport()->repaint();
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }

    int ItemsOnScreen()
    {
        int shown = 0;
        for (int item = 0; item < Gallery().Items().rowCount(); ++item)
            if (View().viewport()->rect().intersects(View().visualRect(Gallery().Items().index(item))))
                ++shown;
        return shown;
    }

private:
    bench::NoDialogs dialogs_;
    app::TForm1 form_;
    std::string archive_;
};

// The same thumbnails drawn by two threads alone: each entry read and drawn
// at the gallery's size.
double DrawAlone(const std::string& path, int count, int side)
{
    TXArc archive;
    Notices notices;
    ReadXArc(path, archive, notices);
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int index = next++; index < count; index = next++) {
            TMemoryStream bytes;
            Notices told;
            ExtractForPreview(path, index, archive, bytes, told);
            const EntryPicture thumbnail = DrawThumbnail(EntryKind::Xmg, bytes.Remaining(), side);
            if (!thumbnail.bitmap)
                std::abort();
        }
    };
    std::thread second(work);
    work();
    second.join();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void UseCacheFolder(const std::string& folder)
{
    QDir(QString::fromStdString(folder + "/morvek")).removeRecursively();
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
}

int FirstScreen(const std::string& archive, const std::string& cache)
{
    double cold = 1e9;
    double warm = 1e9;
    double alone = 1e9;
    GalleryWindow window(archive);
    const int shown = window.ItemsOnScreen();
    const int side = window.Gallery().Thumbnails().Side();
    for (int run = 0; run < 3; ++run) {
        UseCacheFolder(cache);
        window.Reopen();
        cold = std::min(cold, window.ShowFirstScreen());
        // Wait for the thumbnails to be kept on disk before they are read back.
        QThread::msleep(300);
        window.Reopen();
        warm = std::min(warm, window.ShowFirstScreen());
        alone = std::min(alone, DrawAlone(archive, shown, side));
    }
    std::printf("%d thumbnails of %d px on the first screen (%d x %d pixels)\n", shown, side,
                window.View().viewport()->width(), window.View().viewport()->height());
    std::printf("drawn alone on two threads %.1f ms\n", alone);
    std::printf("gallery, caches cold %.1f ms: ratio %.2f (target <= 1.5)\n", cold, cold / alone);
    std::printf("gallery, disk cache warm %.1f ms: ratio %.2f (target <= 0.2)\n", warm, warm / alone);
    return 0;
}

int Scroll(const std::string& archive, const std::string& cache)
{
    UseCacheFolder(cache);
    GalleryWindow window(archive);
    window.ShowFirstScreen();
    QScrollBar& bar = *window.View().verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = clock.nsecsElapsed();
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    heartbeat.start(1);
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (bar.value() >= bar.maximum() && !window.Gallery().Thumbnails().Busy())
            QApplication::quit();
        bar.setValue(bar.value() + window.View().viewport()->height() / 2);
    });
    scroller.start(16);
    QApplication::exec();
    const int side = window.Gallery().Thumbnails().Side();
    const double onScreen = window.ItemsOnScreen() * double(side) * side * 4 / (1 << 20);
    const double peak = PeakMiB();
    std::printf("scrolled through %d pictures in %.1f s\n", window.Gallery().Items().rowCount(),
                static_cast<double>(clock.nsecsElapsed()) / 1e9);
    std::printf("longest time without an event-loop turn %.1f ms (target <= 16)\n",
                static_cast<double>(longestGap) / 1e6 - 1.0);
    std::printf("peak memory %.1f MiB, thumbnails on screen %.1f MiB: %.1f MiB against 64 + 1.5 x %.1f = %.1f MiB\n",
                peak, onScreen, peak, onScreen, 64 + 1.5 * onScreen);
    return 0;
}

// The offscreen platform's screen is 800 x 600 unless told otherwise; the
// window needs room for six rows of eight thumbnails.
void UseLargeOffscreenScreen(const std::string& folder)
{
    QDir().mkpath(QString::fromStdString(folder));
    const std::string config = folder + "/screen.json";
    std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 2400, "height": 1600,)"
                          << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);

}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 3)
        return MakeArchive(argv[2]);
    if ((mode == "screen" || mode == "scroll") && argc == 4) {
        UseLargeOffscreenScreen(argv[3]);
        QApplication application(argc, argv);
        return mode == "screen" ? FirstScreen(argv[2], argv[3]) : Scroll(argv[2], argv[3]);
    }
    std::cerr << "usage: gallery_bench make ARCHIVE | screen ARCHIVE CACHE | scroll ARCHIVE CACHE\n";
    return 2;
}
