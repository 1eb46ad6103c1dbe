// A fixed set of worker threads that split a range of independent items between them, kept
// between calls so that a step of a few microseconds does not pay for starting threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rollvex {

// Bytes apart that two atomics written by different threads are kept, so that one thread's
// writes do not take the other's cache line away (64 on the x86-64 machines this runs on).
constexpr std::size_t cache_line = 64;

// A worker's share of the current job: the same contiguous items every job of the same size,
// cut into a fixed number of pieces. `taken` is the job's number (above the low 8 bits) and
// the pieces taken so far (the low 8 bits); a piece is taken by raising it while it still
// names the job, so a worker that comes late to a finished job takes nothing.
struct alignas(cache_line) PoolShare {
    std::atomic<std::uint64_t> taken{0};
    // Pieces of the share finished in the current job, set to zero with `taken`.
    std::atomic<std::uint64_t> finished{0};
};

// 64 shares a word: bit i set while share i has a piece not yet taken.
struct alignas(cache_line) PoolBits {
    std::atomic<std::uint64_t> bits{0};
};

struct WorkerPool {
    std::vector<std::thread> threads;    // the calling thread is one more worker
    std::unique_ptr<PoolShare[]> shares; // one per worker, the caller's first
    std::unique_ptr<PoolBits[]> untaken; // shares with pieces left, for a worker that is done
    std::mutex mutex;
    std::condition_variable start;
    std::condition_variable done;
    std::atomic<bool> stopping{false}; // set under mutex, watched by spinning workers too

    // The job's number and how many workers share it (worker_pool.cpp packs them in one
    // word): the one word the waiting workers watch.
    alignas(cache_line) std::atomic<std::uint64_t> job{0};
    std::atomic<unsigned> sleepers{0}; // workers waiting on start

    // Set while the caller sleeps on done, waiting for a share's last piece to be finished.
    alignas(cache_line) std::atomic<bool> caller_sleeping{false};

    // The current job, set before it opens and read only by a worker that has taken one of
    // its pieces (so never once the job is finished).
    alignas(cache_line) void (*work)(void* context, std::size_t begin, std::size_t end) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;

    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // The threads wait on the pool's condition variables: they are ended before those go.
    ~WorkerPool();
};

// Starts workers - 1 threads (at least one worker: the caller). False when a thread cannot be
// started; the pool then runs everything on the caller.
bool start_pool(WorkerPool& pool, unsigned workers);

// Ends the threads. The pool can be started again.
void stop_pool(WorkerPool& pool);

// Workers of the pool, the caller included.
unsigned pool_workers(const WorkerPool& pool);

// Runs work over [0, count), each worker (the caller one of them) beginning on a contiguous
// share of its own, and returns when all are done. A job too short to share runs on the caller
// alone. Which worker takes which items never changes what an item computes. One caller at a
// time: a pool runs one job.
void run_on_pool(WorkerPool& pool, std::size_t count,
                 void (*work)(void* context, std::size_t begin, std::size_t end), void* context);

} // namespace rollvex
