#pragma once
// Threads that one frei0r instance owns, for rendering a frame's rows in
// parallel. They are made with the instance and joined when it is destroyed,
// so none outlives the shared object (the idle workers of a runtime's own
// pool can outlive dlclose and crash the host that unloads us).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The processors this process may run on (at least 1).
unsigned UsableProcessors();

class RowPool {
public:
    // threads in all, the calling thread's included; 1 makes no workers.
    explicit RowPool(unsigned threads);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls job(i, thread) once for every i in [0, count), on the workers and
    // the caller, and returns when every call has returned; thread, from 0 to
    // threads() - 1, names the thread that runs the call (0 the caller's).
    // One Run at a time.
    using Job = std::function<void(std::size_t index, unsigned thread)>;
    void Run(std::size_t count, const Job& job);

private:
    void Work(unsigned thread);
    void Take(const Job& job, std::size_t count, unsigned thread);

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const Job* job_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::uint64_t generation_ = 0;  // one per Run; every worker joins every Run
    std::size_t pending_ = 0;       // workers not yet through the current Run
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
