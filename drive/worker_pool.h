// A fixed set of worker threads that split a range of independent items between them, kept
// between calls so that a step of a few microseconds does not pay for starting threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace rollvex {

struct WorkerPool {
    std::vector<std::thread> threads; // the calling thread is one more worker
    std::mutex mutex;
    std::condition_variable start;
    std::condition_variable done;
    // Bumped for each job, after the job's fields are set; a worker that has just finished one
    // watches it for a short while before it sleeps on start, as steps come back to back.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<std::size_t> running{0}; // workers still on the current job
    bool stopping = false;
    // The current job: items [0, count) in one chunk per worker.
    void (*work)(void* context, std::size_t begin, std::size_t end) = nullptr;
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

// Runs work over [0, count) in contiguous chunks, one per worker (or all on the caller when
// the job is too short to share), and returns when all are done. Which worker takes which chunk
// never changes what an item computes.
void run_on_pool(WorkerPool& pool, std::size_t count,
                 void (*work)(void* context, std::size_t begin, std::size_t end), void* context);

} // namespace rollvex
