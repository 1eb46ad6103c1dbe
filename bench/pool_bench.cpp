// The worker pool alone and under the batch step: the cost of handing out an empty job, the
// scaling of a job of known cost and of the batch's one-tick step at 64 and 4096 cars, and the
// CPU the idle workers take between steps. One worker and every worker are measured in
// alternated rounds; each figure is the median with the spread (lowest ... highest) beside.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controls/keys.h"
#include "drive/batch.h"
#include "drive/worker_pool.h"

namespace {

using namespace rollvex;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 5;
constexpr double round_seconds = 0.2;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The cores the process was given in the last per_call round: its CPU time over the wall time
// (workers that watch for the next job count too).
double round_cores = 0.0;

// Seconds per call of f, called over and over for about round_seconds.
template <typename F> double per_call(F f) {
    f();
    long calls = 0;
    const std::clock_t cpu = std::clock();
    const Clock::time_point start = Clock::now();
    double elapsed = 0.0;
    do {
        for (int i = 0; i < 16; ++i) {
            f();
        }
        calls += 16;
        elapsed = seconds_since(start);
    } while (elapsed < round_seconds);
    round_cores = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / elapsed;
    return elapsed / static_cast<double>(calls);
}

// An item of about 0.05 us of arithmetic, about a third of a car's step.
void known_cost(void* context, std::size_t begin, std::size_t end) {
    double* out = static_cast<double*>(context);
    for (std::size_t i = begin; i < end; ++i) {
        double x = static_cast<double>(i);
        for (int k = 0; k < 60; ++k) {
            x = x * 0.999 + 0.5;
        }
        out[i] = x;
    }
}

void nothing(void*, std::size_t, std::size_t) {}

// The batch's inputs of a controller: a new continuous steering angle for every car at every
// step and a key for about one car in five, cycled over a few steps made beforehand.
struct Stepping {
    Batch batch;
    std::vector<std::vector<std::int64_t>> keys;
    std::vector<std::vector<float>> steer;
    std::vector<double> observations;
    std::size_t step = 0;
};

void make_stepping(Stepping& d, std::size_t n, unsigned workers) {
    make_batch(d.batch, std::vector<CarType>(n, default_car_type()), false, workers);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> angle(-0.88f, 0.88f);
    const std::uint32_t codes[] = {key::up, key::down, key::left, key::right, key::shift};
    for (int s = 0; s < 16; ++s) {
        std::vector<std::int64_t> k(n, -1);
        std::vector<float> a(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (random() % 5 == 0) {
                k[i] = codes[random() % 5];
            }
            a[i] = angle(random);
        }
        d.keys.push_back(k);
        d.steer.push_back(a);
    }
    d.observations.resize(n * batch_observation_fields());
}

void step_once(Stepping& d) {
    BatchInputs in;
    const std::size_t s = d.step++ % d.keys.size();
    in.keys.codes = d.keys[s].data();
    in.controls[static_cast<std::size_t>(Control::steer)].values = d.steer[s].data();
    step_batch(d.batch, in, 1, d.observations.empty() ? nullptr : d.observations.data());
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one.empty() ? "unknown" : one + " (1 min), " + five + " (5 min)";
}

// Per-call seconds at each number of workers, the counts alternated round by round, with the
// scaling efficiency: one worker's time / (workers x the time on that many).
void alternate(const char* what, std::size_t items, const std::vector<unsigned>& counts,
               double (*one_round)(std::size_t items, unsigned workers)) {
    std::vector<std::vector<double>> times(counts.size()), cores(counts.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t c = 0; c < counts.size(); ++c) {
            times[c].push_back(one_round(items, counts[c]));
            cores[c].push_back(round_cores);
        }
    }
    for (std::size_t c = 0; c < counts.size(); ++c) {
        std::vector<double> efficiency;
        efficiency.reserve(rounds);
        for (int r = 0; r < rounds; ++r) {
            efficiency.push_back(times[0][r] / (counts[c] * times[c][r]));
        }
        const Spread t = spread(times[c]), e = spread(efficiency), given = spread(cores[c]);
        std::printf("%-26s %5zu items %3u workers %9.2f us (%.2f ... %.2f)", what, items, counts[c],
                    t.median * 1e6, t.low * 1e6, t.high * 1e6);
        if (counts[0] == 1 && c > 0) {
            std::printf("  efficiency %.2f (%.2f ... %.2f)", e.median, e.low, e.high);
        }
        if (counts[c] > 1) {
            std::printf("  cores given %.1f (%.1f ... %.1f)", given.median, given.low, given.high);
        }
        std::printf("\n");
    }
}

double job_round(std::size_t items, unsigned workers,
                 void (*work)(void*, std::size_t, std::size_t)) {
    WorkerPool pool;
    start_pool(pool, workers);
    std::vector<double> out(items);
    return per_call([&] { run_on_pool(pool, items, work, out.data()); });
}

double step_round(std::size_t n, unsigned workers) {
    Stepping d;
    make_stepping(d, n, workers);
    return per_call([&] { step_once(d); });
}

// The step's work without the observations: what writing them costs.
double step_round_unobserved(std::size_t n, unsigned workers) {
    Stepping d;
    make_stepping(d, n, workers);
    d.observations.clear();
    return per_call([&] { step_once(d); });
}

// CPU seconds per wall second (cores busy) of the whole process while a caller steps 4096
// cars and then waits `gap` before the next step, as a slow Python loop does; and the median
// time of a step after such a wait (workers asleep after a long one).
struct IdleFigures {
    double cores;
    double step_seconds;
};

IdleFigures idle_figures(unsigned workers, std::chrono::microseconds gap) {
    Stepping d;
    make_stepping(d, 4096, workers);
    step_once(d);
    std::vector<double> steps;
    const std::clock_t cpu = std::clock();
    const Clock::time_point start = Clock::now();
    while (seconds_since(start) < 0.5) {
        const Clock::time_point t = Clock::now();
        step_once(d);
        steps.push_back(seconds_since(t));
        std::this_thread::sleep_for(gap);
    }
    return {static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / seconds_since(start),
            spread(steps).median};
}

} // namespace

int main() {
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::printf("worker pool: %d alternated rounds of %.1f s, median (lowest ... highest)\n",
                rounds, round_seconds);
    std::printf("load average %s on %u cores: above a few, the all-workers figures show the "
                "machine's load more than the pool\n\n",
                load_average().c_str(), all);
    std::vector<unsigned> counts;
    for (unsigned w = 1; w < all; w *= 2) {
        counts.push_back(w);
    }
    counts.push_back(all);
    alternate("empty job", std::size_t{64} * all, {all}, [](std::size_t items, unsigned workers) {
        return job_round(items, workers, nothing);
    });
    for (std::size_t items : {std::size_t{512}, std::size_t{4096}}) {
        alternate("job of 0.05 us items", items, {1, all}, [](std::size_t items, unsigned workers) {
            return job_round(items, workers, known_cost);
        });
    }
    alternate("batch step, 1 tick", 64, {1, all}, step_round);
    alternate("batch step, 1 tick", 4096, counts, step_round);
    alternate("without observations", 4096, {1, all}, step_round_unobserved);
    std::printf("\nbatch step at 4096 cars on %u workers, then a wait: cores busy, and the "
                "step's time after the wait\n",
                all);
    for (int gap : {0, 50, 200, 1000, 10000}) {
        const IdleFigures f = idle_figures(all, std::chrono::microseconds(gap));
        std::printf("  wait %5d us: %5.2f cores, step %7.1f us\n", gap, f.cores,
                    f.step_seconds * 1e6);
    }
    std::printf("aim: the scaling efficiency near 1 at 4096 cars; idle workers stop taking CPU "
                "soon after the last step (a wait of 1 ms and more: well under all the cores)\n");
    return 0;
}
