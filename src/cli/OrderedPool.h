#pragma once
// Batch work on a few threads with its results taken in order. Job j is
// done on a worker, which hands its results over one step at a time; the
// calling thread takes the steps of job 0, then of job 1 and so on, so
// that whatever it does with them (messages, questions, files written,
// progress) happens in the same order as if it had done the jobs itself.
// Workers stay at most a few jobs, and a few steps a job, ahead, and the
// steps waiting to be taken hold at most a given number of bytes (a step
// of the job being taken goes through when none of its own waits, or
// nothing could move):
// however long the taking thread waits (for a question to be answered),
// the work done ahead stays bounded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morvek::cli {

// Threads for batch work: MORVEK_THREADS when set (1 does the work on the
// calling thread alone), else one per processor, at most 4.
unsigned BatchThreads();

template <class Step> class OrderedPool {
public:
    // Hands a step over; false when nobody will take it any more (the job
    // should then stop).
    using Emit = std::function<bool(Step&&)>;
    using Job = std::function<void(std::size_t job, const Emit& emit)>;
    // The bytes a step holds.
    using StepBytes = std::function<std::size_t(const Step&)>;

    OrderedPool(std::size_t jobs, unsigned threads, Job job, StepBytes stepBytes, std::size_t bytesAhead)
        : jobs_(jobs),
          window_(2 * static_cast<std::size_t>(threads)),
          job_(std::move(job)),
          stepBytes_(std::move(stepBytes)),
          bytesAhead_(bytesAhead),
          slots_(window_)
    {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { Work(); });
    }

    ~OrderedPool()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        workers_.clear();  // joins
    }

    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Calls take(step) for every step of the next job in order, waiting for
    // them, until take returns false; then the pool is done with that job.
    void TakeNextJob(const std::function<bool(Step&)>& take)
    {
        Slot& slot = slots_[taking_ % window_];
        bool goOn = true;
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !slot.steps.empty() || slot.done; });
            if (slot.steps.empty())
                break;
            Step step = std::move(slot.steps.front());
            slot.steps.pop_front();
            waitingBytes_ -= stepBytes_(step);
            lock.unlock();
            changed_.notify_all();
            if (goOn)
                goOn = take(step);
        }
        {
            const std::lock_guard lock(mutex_);
            slot.done = false;
            ++taking_;
        }
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kStepsAhead = 16;

    struct Slot {
        std::deque<Step> steps;
        bool done = false;
    };

    void Work()
    {
        for (;;) {
            std::size_t job = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || next_ >= jobs_ || next_ < taking_ + window_; });
                if (stopping_ || next_ >= jobs_)
                    return;
                job = next_++;
            }
            Slot& slot = slots_[job % window_];
            job_(job, [&](Step&& step) {
                const std::size_t bytes = stepBytes_(step);
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    const bool roomForBytes = waitingBytes_ == 0 || waitingBytes_ + bytes <= bytesAhead_ ||
                                              (job == taking_ && slot.steps.empty());
                    return stopping_ || (slot.steps.size() < kStepsAhead && roomForBytes);
                });
                if (stopping_)
                    return false;
                waitingBytes_ += bytes;
                slot.steps.push_back(std::move(step));
                lock.unlock();
                changed_.notify_all();
                return true;
            });
            {
                const std::lock_guard lock(mutex_);
                slot.done = true;
            }
            changed_.notify_all();
        }
    }

    const std::size_t jobs_;
    const std::size_t window_;
    const Job job_;
    const StepBytes stepBytes_;
    const std::size_t bytesAhead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;          // the next job a worker takes up
    std::size_t taking_ = 0;        // the job whose steps are being taken
    std::size_t waitingBytes_ = 0;  // of the steps handed over, not yet taken
    bool stopping_ = false;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

}  // namespace morvek::cli
