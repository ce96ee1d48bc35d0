#pragma once
// A one-line progress bar on stderr for long batch work, as wide as the
// terminal allows, with the rate and the time left. It stays silent
// when stderr is not a terminal, when the user asked for quiet, and during
// the first half second, so short runs and scripts see nothing of it.
// Whatever else goes to the terminal meanwhile (a message, a question, a
// listed file) takes the bar's line while a ProgressPause lives, and the bar
// is drawn again below it.

#include <chrono>
#include <cstdint>
#include <string>

namespace morvek::cli {

struct ProgressFigures {
    std::int64_t total = 0;  // items
    std::int64_t done = 0;
    std::int64_t bytes = 0;
    double seconds = 0;  // since the start
};

// The bar's line for a terminal `columns` wide: the bar, the share done,
// the items, the bytes, the rate and the time left, fitted into fewer than
// `columns` characters.
std::string ProgressLine(const ProgressFigures& figures, int columns);

class Progress {
public:
    Progress(std::int64_t totalItems, bool wanted);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Advance(std::int64_t bytes);

private:
    friend class ProgressPause;
    void Draw();
    void Clear();

    std::int64_t total_;
    std::int64_t done_ = 0;
    std::int64_t bytes_ = 0;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

// Clears the running bar's line for its lifetime and redraws the bar after.
class ProgressPause {
public:
    ProgressPause();
    ~ProgressPause();
    ProgressPause(const ProgressPause&) = delete;
    ProgressPause& operator=(const ProgressPause&) = delete;

private:
    bool wasDrawn_ = false;
};

}  // namespace morvek::cli
