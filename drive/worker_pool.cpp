// The pool's threads wait for a new generation, take their chunk, and report it done.
#include "drive/worker_pool.h"

#include <system_error>

namespace rollvex {

namespace {

// Fewest items per worker that make splitting a job worth the workers' wake-up.
constexpr std::size_t min_items_per_worker = 32;

// Checks of the generation (or of the workers' end) before sleeping on the condition
// variable: some tens of microseconds, the gap between two steps called back to back.
constexpr int spin_checks = 4000;

template <typename Ready> bool spin_until(Ready ready) {
    for (int i = 0; i < spin_checks; ++i) {
        if (ready()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// Items of chunk `index` of `chunks` over [0, count): as even as whole items allow.
void chunk(std::size_t count, std::size_t chunks, std::size_t index, std::size_t& begin,
           std::size_t& end) {
    begin = count * index / chunks;
    end = count * (index + 1) / chunks;
}

// A worker from the generation at its start on: a pool started again has jobs behind it.
void worker_loop(WorkerPool& pool, std::size_t index, std::uint64_t seen) {
    for (;;) {
        if (!spin_until([&] { return pool.generation.load() != seen; })) {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.start.wait(lock, [&] { return pool.stopping || pool.generation.load() != seen; });
            if (pool.stopping) {
                return;
            }
        }
        seen = pool.generation.load();
        std::size_t begin = 0;
        std::size_t end = 0;
        chunk(pool.count, pool.threads.size() + 1, index, begin, end);
        if (begin < end) {
            pool.work(pool.context, begin, end);
        }
        if (pool.running.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.done.notify_one();
        }
    }
}

} // namespace

bool start_pool(WorkerPool& pool, unsigned workers) {
    stop_pool(pool);
    pool.stopping = false;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            pool.threads.emplace_back(worker_loop, std::ref(pool), static_cast<std::size_t>(i),
                                      pool.generation.load());
        } catch (const std::system_error&) {
            stop_pool(pool);
            return false;
        }
    }
    return true;
}

void stop_pool(WorkerPool& pool) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stopping = true;
    }
    pool.start.notify_all();
    for (std::thread& t : pool.threads) {
        t.join();
    }
    pool.threads.clear();
}

WorkerPool::~WorkerPool() {
    stop_pool(*this);
}

unsigned pool_workers(const WorkerPool& pool) {
    return static_cast<unsigned>(pool.threads.size()) + 1;
}

void run_on_pool(WorkerPool& pool, std::size_t count,
                 void (*work)(void* context, std::size_t begin, std::size_t end), void* context) {
    // Waking the workers costs some microseconds: a short job runs on the caller alone.
    if (pool.threads.empty() || count < min_items_per_worker * (pool.threads.size() + 1)) {
        if (count > 0) {
            work(context, 0, count);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.work = work;
        pool.context = context;
        pool.count = count;
        pool.running.store(pool.threads.size());
        pool.generation.fetch_add(1); // publishes the fields above to a spinning worker
    }
    pool.start.notify_all();
    std::size_t begin = 0;
    std::size_t end = 0;
    chunk(count, pool.threads.size() + 1, 0, begin, end);
    if (begin < end) {
        work(context, begin, end);
    }
    if (!spin_until([&] { return pool.running.load() == 0; })) {
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.done.wait(lock, [&] { return pool.running.load() == 0; });
    }
}

} // namespace rollvex
