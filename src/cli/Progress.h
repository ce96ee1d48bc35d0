#pragma once
// A one-line progress bar on stderr for long batch work. It stays silent
// when stderr is not a terminal and during the first half second, so short
// runs and scripts see nothing of it.

#include <chrono>
#include <cstdint>

namespace morvek::cli {

class Progress {
public:
    explicit Progress(std::int64_t totalItems);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Advance(std::int64_t bytes);

private:
    void Draw();

    std::int64_t total_;
    std::int64_t done_ = 0;
    std::int64_t bytes_ = 0;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace morvek::cli
