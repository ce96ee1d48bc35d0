#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace morvek::cli {

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

// The bar of the running command, if it can draw at all.
Progress* activeBar = nullptr;
}  // namespace

Progress::Progress(std::int64_t totalItems, bool wanted)
    : total_(totalItems),
      enabled_(wanted && isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_)
{
    if (enabled_)
        activeBar = this;
}

Progress::~Progress()
{
    Clear();
    if (activeBar == this)
        activeBar = nullptr;
}

void Progress::Advance(std::int64_t bytes)
{
    ++done_;
    bytes_ += bytes;
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kQuietStart || now - lastDraw_ < kRedrawEvery)
        return;
    lastDraw_ = now;
    Draw();
}

void Progress::Draw()
{
    const double fraction = total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%  %lld/%lld  %.1f MiB", bar, static_cast<int>(fraction * 100),
                 static_cast<long long>(done_), static_cast<long long>(total_),
                 static_cast<double>(bytes_) / (1024.0 * 1024.0));
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Clear()
{
    if (!drawn_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

ProgressPause::ProgressPause()
{
    if (activeBar && activeBar->drawn_) {
        wasDrawn_ = true;
        // Whatever goes to stdout first must not land behind the bar either.
        std::fflush(stdout);
        activeBar->Clear();
    }
}

ProgressPause::~ProgressPause()
{
    if (wasDrawn_ && activeBar) {
        std::fflush(stdout);
        activeBar->Draw();
    }
}

}  // namespace morvek::cli
