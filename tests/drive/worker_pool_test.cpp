// The worker pool under many jobs: each item of each job run once, never after its job has
// returned, for every worker count from 1 to 16; workers held up, asleep or stopped while idle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "drive/worker_pool.h"

namespace {

using namespace rollvex;

// One job's items and what befell them. A job's record is kept until the end of the test, so
// that a call for a job that has returned (a worker coming late) is seen.
struct Job {
    std::vector<std::atomic<int>> hits;
    std::atomic<bool> returned{false};
    std::atomic<int> late_calls{0};
    std::atomic<int> bad_ranges{0};
    // A piece that holds up its worker: the one holding this item, for `hold`.
    std::size_t held_item = static_cast<std::size_t>(-1);
    std::chrono::microseconds hold{0};
    explicit Job(std::size_t count) : hits(count) {}
};

void count_items(void* context, std::size_t begin, std::size_t end) {
    Job& job = *static_cast<Job*>(context);
    if (job.returned.load()) {
        ++job.late_calls;
    }
    if (begin >= end || end > job.hits.size()) {
        ++job.bad_ranges;
        return;
    }
    if (job.held_item >= begin && job.held_item < end) {
        std::this_thread::sleep_for(job.hold);
    }
    for (std::size_t i = begin; i < end; ++i) {
        ++job.hits[i];
    }
}

// Runs `job` on the pool and checks it at once: every item once, no empty or outside range.
void run_and_check(WorkerPool& pool, Job& job, unsigned workers) {
    run_on_pool(pool, job.hits.size(), count_items, &job);
    job.returned.store(true);
    ASSERT_EQ(job.bad_ranges.load(), 0) << job.hits.size() << " items, " << workers;
    for (std::size_t i = 0; i < job.hits.size(); ++i) {
        ASSERT_EQ(job.hits[i].load(), 1) << i << " of " << job.hits.size() << ", " << workers;
    }
}

// Checks that no job was called after it returned.
void expect_no_late_calls(const std::vector<std::unique_ptr<Job>>& jobs) {
    for (const auto& job : jobs) {
        EXPECT_EQ(job->late_calls.load(), 0) << job->hits.size() << " items";
    }
}

} // namespace

TEST(WorkerPool, ManyTinyJobsForEveryWorkerCount) {
    std::mt19937 random(7);
    for (unsigned workers = 1; workers <= 16; ++workers) {
        WorkerPool pool;
        ASSERT_TRUE(start_pool(pool, workers));
        std::vector<std::unique_ptr<Job>> jobs;
        // Sizes about the least that is shared, up to a few pieces a worker, and odd ones.
        std::uniform_int_distribution<std::size_t> size(0, 64 * workers * 3 + 17);
        for (int j = 0; j < 600; ++j) {
            jobs.push_back(std::make_unique<Job>(size(random)));
            run_and_check(pool, *jobs.back(), workers);
        }
        stop_pool(pool);
        expect_no_late_calls(jobs);
    }
}

TEST(WorkerPool, HeldUpWorkersAndSleepingOnes) {
    // A piece held up by item (as a fraction of the count) and for how long, and the wait
    // before the job (past the workers' watch, they sleep): the caller's own piece (the others
    // take the rest of its share), a worker's last piece (the caller waits, long enough to
    // sleep), and jobs begun on sleeping workers.
    struct Case {
        double held_at;
        int hold_us;
        int wait_before_us;
    };
    const Case cases[] = {
        {0.0, 300, 0}, {0.99, 2000, 0}, {0.5, 50, 0}, {0.0, 0, 2000}, {0.7, 600, 2000}};
    for (unsigned workers : {2u, 5u, 15u}) {
        WorkerPool pool;
        ASSERT_TRUE(start_pool(pool, workers));
        std::vector<std::unique_ptr<Job>> jobs;
        for (int round = 0; round < 3; ++round) {
            for (const Case& c : cases) {
                std::this_thread::sleep_for(std::chrono::microseconds(c.wait_before_us));
                jobs.push_back(std::make_unique<Job>(std::size_t{97} * workers + 5));
                Job& job = *jobs.back();
                job.held_item = static_cast<std::size_t>(c.held_at * job.hits.size());
                job.hold = std::chrono::microseconds(c.hold_us);
                run_and_check(pool, job, workers);
                // A tiny job straight after: a held worker comes back to a later job.
                jobs.push_back(std::make_unique<Job>(std::size_t{64} * workers));
                run_and_check(pool, *jobs.back(), workers);
            }
        }
        stop_pool(pool);
        expect_no_late_calls(jobs);
    }
}

TEST(WorkerPool, StoppedWhileIdleSpinningOrNeverUsed) {
    // The wait between the last job and the stop: none (workers watching for the next job),
    // past the watch (asleep), and a pool stopped without a job. Each pool is started again
    // and used, so that a stop that leaves a thread or a stale share shows.
    for (unsigned workers : {1u, 2u, 8u, 16u}) {
        for (int wait_us : {-1, 0, 50, 3000}) {
            WorkerPool pool;
            ASSERT_TRUE(start_pool(pool, workers));
            std::vector<std::unique_ptr<Job>> jobs;
            if (wait_us >= 0) {
                jobs.push_back(std::make_unique<Job>(std::size_t{200} * workers));
                run_and_check(pool, *jobs.back(), workers);
                std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
            }
            stop_pool(pool);
            EXPECT_EQ(pool_workers(pool), 1u);
            // Stopped, the caller does everything alone.
            jobs.push_back(std::make_unique<Job>(std::size_t{300}));
            run_and_check(pool, *jobs.back(), workers);
            ASSERT_TRUE(start_pool(pool, workers));
            EXPECT_EQ(pool_workers(pool), workers);
            for (int j = 0; j < 20; ++j) {
                jobs.push_back(std::make_unique<Job>(std::size_t{70} * workers + 3 * j));
                run_and_check(pool, *jobs.back(), workers);
            }
            stop_pool(pool);
            stop_pool(pool); // a second stop does nothing
            expect_no_late_calls(jobs);
        }
    }
}
