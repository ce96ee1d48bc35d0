// Work done ahead on workers stays bounded in bytes while the thread that
// takes it waits (for a question to be answered), and comes out in order.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cli/OrderedPool.h"

namespace morvek::cli {
namespace {

TEST(OrderedPool, WorkersStopAtTheBytesAheadWhileTheTakerWaits)
{
    constexpr std::size_t kStep = 1 << 20;
    constexpr std::size_t kBytesAhead = 4 * kStep;
    constexpr std::size_t kJobs = 6;
    constexpr int kStepsPerJob = 10;
    std::atomic<std::size_t> handedOver{0};
    std::atomic<std::size_t> taken{0};
    std::size_t mostAhead = 0;
    OrderedPool<std::string> pool(
        kJobs, 2,
        [&](std::size_t job, const OrderedPool<std::string>::Emit& emit) {
            for (int step = 0; step < kStepsPerJob; ++step) {
                std::string bytes(kStep, static_cast<char>('a' + job));
                handedOver += bytes.size();
                if (!emit(std::move(bytes)))
                    return;
            }
        },
        [](const std::string& step) { return step.size(); }, kBytesAhead);
    std::string order;
    for (std::size_t job = 0; job < kJobs; ++job)
        pool.TakeNextJob([&](std::string& step) {
            if (taken == 0)  // the first step waits on a question
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            mostAhead = std::max(mostAhead, handedOver - taken);
            taken += step.size();
            if (order.empty() || order.back() != step.front())
                order += step.front();
            return true;
        });
    EXPECT_EQ(order, "abcdef");
    EXPECT_EQ(taken, kJobs * kStepsPerJob * kStep);
    // What waits, plus one step each worker holds while it waits for room.
    EXPECT_LE(mostAhead, kBytesAhead + 4 * kStep);
}

}  // namespace
}  // namespace morvek::cli
