// The pool's threads watch for a new job, take the pieces of their own share and then what is
// left of slower workers' shares, and count the pieces finished in each share; the caller
// works its share too and waits for every share to be finished.
#include "drive/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace rollvex {

namespace {

// Fewest items per worker that make sharing a job worth the hand-off: a worker sees a new job
// a microsecond or so after it opens (a yield of the core takes about that), and the items it
// takes from another core's share cost it cache misses on their data.
constexpr std::size_t min_items_per_worker = 64;

// Shares and pieces are whole blocks of items (the last one clipped to the count), so that a
// step laid out for the vector units gets whole groups of cars.
constexpr std::size_t block = 8;

// Pieces in a worker's share: its owner takes them one by one, and a worker that has finished
// its own takes what is left of a slower one (descheduled on a busy machine, or woken late).
constexpr std::uint64_t pieces_per_share = 4;

// The share word: the job's number above the count of pieces taken.
constexpr unsigned taken_bits = 8;
static_assert(pieces_per_share < (1u << taken_bits), "the pieces taken fit below the number");

// How long a worker watches for the next job (and the caller for the job's end) before it
// sleeps on a condition variable: long enough to span the gap between two steps of a Python
// loop that does a little work between them (waking 14 sleeping workers costs a step of 4096
// cars 100-200 us on the test machine), short enough that idle workers stop taking CPU soon
// after the last step (a loop that steps every 10 ms keeps half a core busy).
constexpr std::chrono::microseconds spin_time{300};

// How long of that the checks are made back to back, each after a pause instruction (about
// 30 ns here), before each further check yields the core: long enough for the gap between two
// steps of a Python loop that copies its inputs (some tens of microseconds at 4096 cars), as a
// worker that yields on a busy machine can lose its core for far longer than that.
constexpr std::chrono::microseconds busy_time{50};

// Tells the core that this is a spin-wait: the loop then takes less of the core's power and
// issue slots, and leaves it sooner when the watched line changes.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// True as soon as ready(), false when the spin time has passed without it. Past the busy time
// each check yields the core, so that a loaded machine's other threads are not kept from it.
template <typename Ready> bool spin_until(Ready ready) {
    for (unsigned i = 0; i < 16; ++i) { // a job that is already there costs no clock reading
        if (ready()) {
            return true;
        }
        spin_pause();
    }
    const auto start = std::chrono::steady_clock::now();
    const auto busy_until = start + busy_time, give_up = start + spin_time;
    bool busy = true;
    for (unsigned i = 0;; ++i) {
        if (ready()) {
            return true;
        }
        if (i % 16 == 15) {
            const auto now = std::chrono::steady_clock::now();
            if (now > give_up) {
                return false;
            }
            busy = now < busy_until;
        }
        if (busy) {
            spin_pause();
        } else {
            std::this_thread::yield();
        }
    }
}

// The job word: the number of workers sharing the job (16 bits) below the job's number.
constexpr unsigned sharing_bits = 16;
constexpr std::size_t most_sharing = (std::size_t{1} << sharing_bits) - 1;
std::size_t sharing_of(std::uint64_t job) {
    return static_cast<std::size_t>(job & most_sharing);
}
std::uint64_t number_of(std::uint64_t job) {
    return job >> sharing_bits;
}

// Takes the next piece of share `s` in job `number`: the piece's index, or pieces_per_share
// when all are taken or the share belongs to a later job.
std::uint64_t take_piece(PoolShare& s, std::uint64_t number) {
    std::uint64_t taken = s.taken.load(std::memory_order_acquire);
    for (;;) {
        if (taken >> taken_bits != number) {
            return pieces_per_share;
        }
        const std::uint64_t piece = taken & ((1u << taken_bits) - 1);
        if (piece >= pieces_per_share) {
            return pieces_per_share;
        }
        if (s.taken.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            return piece;
        }
    }
}

// Items of a whole block, clipped to the count.
std::size_t block_start(const WorkerPool& pool, std::size_t b) {
    return std::min(pool.count, b * block);
}

// Takes piece after piece of share `i` and works them. The share's last piece taken clears its
// bit in untaken (before it is finished, so before the job can end); the last finished wakes
// the caller if it sleeps.
void work_share(WorkerPool& pool, std::uint64_t number, std::size_t sharing, std::size_t i) {
    PoolShare& s = pool.shares[i];
    for (;;) {
        const std::uint64_t piece = take_piece(s, number);
        if (piece == pieces_per_share) {
            return;
        }
        if (piece == pieces_per_share - 1) {
            pool.untaken[i / 64].bits.fetch_and(~(std::uint64_t{1} << (i % 64)),
                                                std::memory_order_relaxed);
        }
        // Read only now that a piece is held: the job cannot end before it is finished.
        const std::size_t blocks = (pool.count + block - 1) / block;
        const std::size_t first = blocks * i / sharing, last = blocks * (i + 1) / sharing;
        const std::size_t size = last - first;
        const std::size_t begin = block_start(pool, first + size * piece / pieces_per_share);
        const std::size_t end = block_start(pool, first + size * (piece + 1) / pieces_per_share);
        if (begin < end) {
            pool.work(pool.context, begin, end);
        }
        if (s.finished.fetch_add(1) + 1 == pieces_per_share && pool.caller_sleeping.load()) {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.done.notify_one();
        }
    }
}

// Worker `index`'s pieces of job `job`: its own share's, then what is left of the
// shares untaken names when it is done with its own (each looked at once: bits are only ever
// cleared during a job), beginning with the next worker's so that the late workers' shares
// are spread over the early ones.
void take_pieces(WorkerPool& pool, std::uint64_t job, std::size_t index) {
    const std::uint64_t number = number_of(job);
    const std::size_t sharing = sharing_of(job);
    work_share(pool, number, sharing, index);
    const std::size_t words = (sharing + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t word = (index / 64 + w) % words;
        const std::uint64_t left = pool.untaken[word].bits.load(std::memory_order_relaxed);
        std::uint64_t above = 0; // in this worker's own word: the bits above its own first
        if (word == index / 64 && index % 64 != 63) {
            above = left & (~std::uint64_t{0} << (index % 64 + 1));
        }
        for (std::uint64_t part : {above, left & ~above}) {
            for (; part != 0; part &= part - 1) {
                const auto bit = static_cast<std::size_t>(__builtin_ctzll(part));
                work_share(pool, number, sharing, word * 64 + bit);
            }
        }
    }
}

// The caller's wait for every share's pieces to be finished, share by share (so that it watches
// one line at a time): a spin, then sleep until a worker that finishes a share's last piece
// wakes it. The flag is raised before the counts are checked under the lock, and a worker
// raises a count before it reads the flag, so one of the two always sees the other.
void wait_for_pieces(WorkerPool& pool, std::size_t sharing) {
    std::size_t next = 0; // shares before it seen finished
    const auto all = [&] {
        for (; next < sharing; ++next) {
            if (pool.shares[next].finished.load() != pieces_per_share) {
                return false;
            }
        }
        return true;
    };
    if (spin_until(all)) {
        return;
    }
    pool.caller_sleeping.store(true);
    {
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.done.wait(lock, all);
    }
    pool.caller_sleeping.store(false);
}

// A worker from the job number at its start on: a pool started again has jobs behind it.
void worker_loop(WorkerPool& pool, std::size_t index, std::uint64_t seen) {
    for (;;) {
        const auto next_job = [&] {
            return number_of(pool.job.load(std::memory_order_relaxed)) != seen ||
                   pool.stopping.load(std::memory_order_relaxed);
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
        // The newest job, which may be later than the one seen: a worker that comes late
        // finds a finished job's shares taken and their words naming a later job.
        const std::uint64_t job = pool.job.load(std::memory_order_acquire);
        seen = number_of(job);
        const std::size_t sharing = sharing_of(job);
        if (index >= sharing) {
            continue; // a job too short for this worker
        }
        take_pieces(pool, job, index);
    }
}

} // namespace

bool start_pool(WorkerPool& pool, unsigned workers) {
    stop_pool(pool);
    workers = std::max(workers, 1u);
    pool.stopping.store(false);
    pool.shares.reset(new PoolShare[workers]);
    pool.untaken.reset(new PoolBits[(workers + 63) / 64]);
    for (unsigned i = 0; i < workers; ++i) { // every piece of the last job taken
        pool.shares[i].taken.store(number_of(pool.job.load()) << taken_bits | pieces_per_share);
    }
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
    const std::size_t sharing =
        std::min({pool.threads.size() + 1, count / min_items_per_worker, most_sharing});
    if (sharing < 2) {
        if (count > 0) {
            work(context, 0, count);
        }
        return;
    }
    // Every piece of the last job is finished and no worker takes one of a finished job: the
    // fields, the shares and the count are free.
    pool.work = work;
    pool.context = context;
    pool.count = count;
    const std::uint64_t number = number_of(pool.job.load(std::memory_order_relaxed)) + 1;
    for (std::size_t i = 0; i < sharing; ++i) {
        pool.shares[i].finished.store(0, std::memory_order_relaxed);
        pool.shares[i].taken.store(number << taken_bits, std::memory_order_relaxed);
    }
    for (std::size_t w = 0; w * 64 < sharing; ++w) {
        const std::size_t bits = std::min<std::size_t>(64, sharing - w * 64);
        pool.untaken[w].bits.store(bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1,
                                   std::memory_order_relaxed);
    }
    // Opens the job, publishing the stores above to a worker that reads it.
    pool.job.store(number << sharing_bits | sharing);
    if (pool.sleepers.load() > 0) {
        { std::lock_guard<std::mutex> lock(pool.mutex); }
        pool.start.notify_all();
    }
    // Every piece is taken once take_pieces returns; the job is over once each is finished.
    take_pieces(pool, number << sharing_bits | sharing, 0);
    wait_for_pieces(pool, sharing);
}

} // namespace rollvex
