// The pool's threads watch for a new job, join it, take pieces of their own share and then of
// the others', and leave; the caller works its share too and closes the job.
#include "drive/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace rollvex {

namespace {

// Fewest items per worker that make sharing a job worth the hand-off: a worker sees a new job
// a microsecond or so after it opens (a yield of the core takes about half of that), and the
// items it takes from another core's share cost it cache misses on their data.
constexpr std::size_t min_items_per_worker = 64;

// Shares and pieces are whole blocks of items (the last one clipped to the count), so that a
// step laid out for the vector units gets whole groups of cars.
constexpr std::size_t block = 8;

// Pieces in a worker's share: its owner takes them one by one, and a worker that has finished
// takes what is left of a slower one (descheduled on a busy machine, or woken late).
constexpr std::size_t pieces_per_share = 4;

// How long a worker watches for the next job (and the caller for the job's end) before it
// sleeps on a condition variable: long enough to span the gap between two steps of a Python
// loop that does a little work between them (waking 14 sleeping workers costs a step of 4096
// cars 100-200 us on the test machine), short enough that idle workers stop taking CPU soon
// after the last step (a loop that steps every 10 ms keeps half a core busy).
constexpr std::chrono::microseconds spin_time{300};

// Checks made back to back, about a microsecond, before each further check yields the core.
constexpr unsigned busy_checks = 256;

// True as soon as ready(), false when the spin time has passed without it. After the first
// checks each one yields the core, so that a loaded machine's other threads are not kept from
// it.
template <typename Ready> bool spin_until(Ready ready) {
    for (unsigned i = 0; i < busy_checks; ++i) {
        if (ready()) {
            return true;
        }
    }
    const auto give_up = std::chrono::steady_clock::now() + spin_time;
    for (unsigned i = 0;; ++i) {
        if (ready()) {
            return true;
        }
        if (i % 16 == 15 && std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::yield();
    }
}

// The job word: bit 0 set while the job is open, then the number of workers sharing it
// (16 bits), then the job's number.
constexpr unsigned sharing_bits = 16;
bool is_open(std::uint64_t job) {
    return (job & 1) != 0;
}
std::size_t sharing_of(std::uint64_t job) {
    return static_cast<std::size_t>(job >> 1) & ((std::size_t{1} << sharing_bits) - 1);
}
std::uint64_t number_of(std::uint64_t job) {
    return job >> (1 + sharing_bits);
}

// The caller's wait for the last worker to leave: a spin, then sleep until that worker wakes
// it. The flag is raised before the count is checked under the lock, and a worker lowers the
// count before it reads the flag, so one of the two always sees the other.
void wait_for_workers(WorkerPool& pool) {
    const auto left = [&] { return pool.active.load() == 0; };
    if (spin_until(left)) {
        return;
    }
    pool.caller_sleeping.store(true);
    {
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.done.wait(lock, left);
    }
    pool.caller_sleeping.store(false);
}

// Takes pieces of share `first`, then of each other share in turn, until none is left.
void take_pieces(WorkerPool& pool, std::size_t sharing, std::size_t first) {
    for (std::size_t k = 0; k < sharing; ++k) {
        PoolShare& share = pool.shares[(first + k) % sharing];
        while (share.next.load() < share.end) { // read first: no write to a finished share
            const std::size_t begin = share.next.fetch_add(pool.piece);
            if (begin >= share.end) {
                break;
            }
            pool.work(pool.context, begin, std::min(begin + pool.piece, share.end));
        }
    }
}

// A worker from the job number at its start on: a pool started again has jobs behind it.
void worker_loop(WorkerPool& pool, std::size_t index, std::uint64_t seen) {
    for (;;) {
        const auto next_job = [&] {
            const std::uint64_t job = pool.job.load();
            return pool.stopping.load() || (is_open(job) && number_of(job) != seen);
        };
        if (!spin_until(next_job)) {
            // The count is raised before the job is read under the lock, and the caller opens
            // the job before it reads the count, so a job is never opened unseen.
            pool.sleepers.fetch_add(1);
            {
                std::unique_lock<std::mutex> lock(pool.mutex);
                pool.start.wait(lock, next_job);
            }
            pool.sleepers.fetch_sub(1);
        }
        if (pool.stopping.load()) {
            return;
        }
        const std::uint64_t job = pool.job.load();
        if (!is_open(job)) {
            continue; // closed since it was seen open: nothing left to join
        }
        seen = number_of(job);
        if (index >= sharing_of(job)) {
            continue; // a job too short for this worker
        }
        pool.active.fetch_add(1);
        // Still open once joined: the caller waits for this worker to leave before the job's
        // fields change. Closed already: the job is not touched.
        if (pool.job.load() == job) {
            take_pieces(pool, sharing_of(job), index);
        }
        if (pool.active.fetch_sub(1) == 1 && pool.caller_sleeping.load()) {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.done.notify_one();
        }
    }
}

} // namespace

bool start_pool(WorkerPool& pool, unsigned workers) {
    stop_pool(pool);
    workers = std::max(workers, 1u);
    pool.stopping.store(false);
    pool.shares.reset(new PoolShare[workers]);
    for (unsigned i = 1; i < workers; ++i) {
        try {
            pool.threads.emplace_back(worker_loop, std::ref(pool), static_cast<std::size_t>(i),
                                      number_of(pool.job.load()));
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
        pool.stopping.store(true);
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
    const std::size_t sharing = std::min({pool.threads.size() + 1, count / min_items_per_worker,
                                          (std::size_t{1} << sharing_bits) - 1});
    if (sharing < 2) {
        if (count > 0) {
            work(context, 0, count);
        }
        return;
    }
    // No worker is on a job now (the last one closed with none active): its fields are free.
    pool.work = work;
    pool.context = context;
    const std::size_t blocks = (count + block - 1) / block;
    for (std::size_t i = 0; i < sharing; ++i) {
        pool.shares[i].next.store(std::min(count, blocks * i / sharing * block));
        pool.shares[i].end = std::min(count, blocks * (i + 1) / sharing * block);
    }
    const std::size_t share_blocks = (blocks + sharing - 1) / sharing;
    pool.piece = (share_blocks + pieces_per_share - 1) / pieces_per_share * block;
    const std::uint64_t job = (number_of(pool.job.load()) + 1) << (1 + sharing_bits) |
                              static_cast<std::uint64_t>(sharing) << 1;
    pool.job.store(job | 1); // opens the job, publishing the fields above
    if (pool.sleepers.load() > 0) {
        { std::lock_guard<std::mutex> lock(pool.mutex); }
        pool.start.notify_all();
    }
    // Every piece is taken once this returns, each by a worker that joined the job; once the
    // job is closed and they have left, all are done.
    take_pieces(pool, sharing, 0);
    pool.job.store(job); // closed: a worker that joins now leaves at once
    wait_for_workers(pool);
}

} // namespace rollvex
