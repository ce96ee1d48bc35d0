#include "Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace morvek::cli {

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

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

namespace {

// The terminal's width in columns; 80 when it does not say.
int TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string Figure(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Duration(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string ProgressLine(const ProgressFigures& figures, int columns)
{
    const double fraction =
        figures.total > 0 ? std::min(1.0, static_cast<double>(figures.done) / static_cast<double>(figures.total)) : 1.0;
    const double mib = static_cast<double>(figures.bytes) / (1024.0 * 1024.0);
    // What matters most comes first; what does not fit is left off from the
    // end, and the bar takes what room is left, so that the line never
    // reaches the last column (where a terminal would wrap it).
    std::vector<std::string> fields = {Figure("%3.0f%%", fraction * 100),
                                       std::to_string(figures.done) + "/" + std::to_string(figures.total),
                                       Figure("%.1f MiB", mib)};
    if (figures.seconds > 0.2) {
        fields.push_back(Figure("%.1f MiB/s", mib / figures.seconds));
        if (fraction > 0 && fraction < 1)
            fields.push_back(Duration(figures.seconds * (1 - fraction) / fraction) + " left");
    }
    const int room = std::max(0, columns - 1);
    constexpr int kLeast = 5;  // "[##.]" is the smallest bar worth drawing
    std::string text;
    for (const std::string& field : fields) {
        const std::string longer = text + "  " + field;
        if (static_cast<int>(longer.size()) + kLeast > room && !text.empty())
            break;
        text = longer;
    }
    const int barWidth = std::min(30, room - static_cast<int>(text.size()) - 2);
    if (barWidth < kLeast - 2)
        return text.substr(2, static_cast<std::size_t>(room));
    const int filled = static_cast<int>(fraction * barWidth);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]" + text;
}

void Progress::Draw()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string line = ProgressLine({total_, done_, bytes_, seconds}, TerminalColumns());
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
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
