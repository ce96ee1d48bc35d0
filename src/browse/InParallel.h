#pragma once
// Work shared among a few threads: the calling one and helpers.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace morvek {

// Calls work(i) for every i below `count` on up to `threads` threads; which
// thread does which i is left to chance, so each call writes only its own
// results.
template <class Work> void InParallel(std::size_t count, unsigned threads, const Work& work)
{
    std::atomic<std::size_t> next = 0;
    const auto take = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t)
        helpers.emplace_back(take);
    take();
}

}  // namespace morvek
