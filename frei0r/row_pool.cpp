/*
 * Runs numbered calls on the caller and a fixed set of waiting threads. Run publishes a job under
 * the mutex and raises the generation, which wakes the workers; they and the caller then draw
 * indexes from one atomic counter until it passes the count. The last worker to finish wakes Run.
 */
#include "row_pool.h"

#include <sched.h>

unsigned UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

RowPool::RowPool(unsigned threads) {
    for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Work(i); });
}

RowPool::~RowPool() {
    {
        // Set under the lock, or a worker about to sleep could miss the wake-up and join would
        // hang.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void RowPool::Take(const Job& job, std::size_t count, unsigned thread) {
    // Each thread stops on its first index past the end: with count 3 and two threads the counter
    // finishes at 5.
    for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        job(i, thread);
}

void RowPool::Run(std::size_t count, const Job& job) {
    if (workers_.empty() || count < 2) {
        for (std::size_t i = 0; i < count; ++i) job(i, 0);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        // Relaxed is enough, since workers read the job only after taking this mutex.
        next_.store(0, std::memory_order_relaxed);
        pending_ = workers_.size();
        ++generation_;
    }
    wake_.notify_all();
    Take(job, count, 0);
    // Every worker has seen this Run through before it returns, so none can
    // take a job of it later.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
}

void RowPool::Work(unsigned thread) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        const Job& job = *job_;
        const std::size_t count = count_;
        lock.unlock();
        Take(job, count, thread);
        lock.lock();
        if (--pending_ == 0) done_.notify_one();
    }
}
