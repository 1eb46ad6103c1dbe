// The exhaustive check of the correctly rounded functions, run by hand (not a test): sin and
// cos of every one of the 2^32 single-precision values widened to double, and atan2 of random
// pairs (the model's speed shapes, doubles of every exponent, nearby exponents), each result
// compared with MPFR's round-to-nearest value (for the floats, MPFR's values at the start of a
// run stepped from each float to the next by a fixed-point rotation with a proven bound, see
// tests/numerics/float_sweep.h; for atan2, MPFR's arithmetic on a table and a series, see
// tests/numerics/atan2_judge.h). Prints counts, failures, how many sin and cos calls took the
// slow path, the time taken and the thread time a float result. --every N checks only one
// block of 2^20 floats in N, spread over the whole range, for a quick sample.
//   numerics_exhaustive [--threads N] [--atan2-pairs N] [--first-float B] [--float-count N]
//                       [--every N] [--direct 1]
// --direct 1 judges every float by MPFR's sin_cos and every pair by MPFR's atan2 alone, the
// slower reference.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "numerics/bits.h"
#include "numerics/paths.h"
#include "numerics/trig.h"
#include "tests/numerics/atan2_judge.h"
#include "tests/numerics/float_check.h"
#include "tests/numerics/float_sweep.h"
#include "tests/numerics/mpfr_judge.h"

using namespace rollvex;

namespace {

struct Options {
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::uint64_t atan2_pairs = 1000000000;
    std::uint64_t first_float = 0;
    std::uint64_t float_count = std::uint64_t{1} << 32;
    std::uint64_t every = 1;
    bool direct = false; // MPFR's sin_cos and atan2 for every value, as a reference for the time
};

bool direct_judge = false;

std::mutex print_lock;
std::atomic<std::uint64_t> checked{0};
std::atomic<std::uint64_t> failed{0};
std::atomic<std::uint64_t> float_slow_calls{0}; // sin or cos calls that took the slow path
std::atomic<std::uint64_t> undecided_steps{0};  // floats the stepping judge left to MPFR's sin_cos
std::atomic<std::uint64_t> widened_pairs{0};    // atan2 pairs the 63-bit stage left to 127 bits
std::atomic<std::uint64_t> undecided_pairs{0};  // pairs left to MPFR's atan2
constexpr std::uint64_t failures_printed = 30;

void fail(const char* fn, double a, double b, double got, double want) {
    if (failed.fetch_add(1) < failures_printed) {
        std::lock_guard<std::mutex> hold(print_lock);
        std::printf("FAIL %s(%a, %a) = %a, nearest %a\n", fn, a, b, got, want);
        std::fflush(stdout);
    }
}

void check_floats(std::uint64_t begin, std::uint64_t end) {
    judge::use_double_range();
    judge::FloatSweep judged;
    std::uint64_t local = 0;
    std::uint64_t slow = 0;
    const auto want = [&](std::uint32_t bits) {
        return direct_judge ? judge::sin_cos(judge::float_of_bits(bits)) : judged.at(bits);
    };
    const auto report = [](const char* fn, double x, double got, double right) {
        fail(fn, x, 0, got, right);
    };
    for (std::uint64_t b = begin; b < end; b += judge::float_block) {
        const std::uint32_t first = static_cast<std::uint32_t>(b);
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(judge::float_block, end - b));
        local += judge::check_float_block(
            first, count, want, [](double x) { return cr::sin(x); },
            [](double x) { return cr::cos(x); }, [](double x) { return cr::sincos(x); }, report);
        for (std::uint32_t i = 0; i < count; ++i) {
            const double x = judge::float_of_bits(first + i);
            // sincos takes the later of the two paths: where it is not slow, neither is.
            if (cr::detail::sincos_path(x) == cr::detail::Path::slow) {
                slow += cr::detail::sin_path(x) == cr::detail::Path::slow;
                slow += cr::detail::cos_path(x) == cr::detail::Path::slow;
            }
        }
    }
    checked += local;
    float_slow_calls += slow;
    undecided_steps += judged.undecided();
}

using cr::detail::from_bits;

// One pair of a kind chosen by i: model speeds (single precision), any doubles, exponents
// within a few of each other, tiny over large.
void atan2_pair(std::mt19937_64& gen, std::uint64_t i, double& y, double& x) {
    switch (i % 4) {
    case 0: {
        std::uniform_real_distribution<float> speed(-60.0f, 60.0f);
        y = speed(gen);
        x = speed(gen);
        break;
    }
    case 1:
        y = from_bits(gen());
        x = from_bits(gen());
        break;
    case 2: {
        const std::uint64_t e = 1 + gen() % 2045;
        const std::uint64_t e2 = std::min<std::uint64_t>(2046, e + gen() % 8);
        y = from_bits((gen() & 0x800fffffffffffffu) | (e << 52));
        x = from_bits((gen() & 0x800fffffffffffffu) | (e2 << 52));
        if (gen() & 1) {
            std::swap(x, y);
        }
        break;
    }
    default: {
        const std::uint64_t e = 1 + gen() % 2046;
        const std::uint64_t gap = 40 + gen() % 30;
        y = from_bits((gen() & 0x800fffffffffffffu) | (e > gap ? (e - gap) << 52 : 0));
        x = from_bits((gen() & 0x800fffffffffffffu) | (e << 52));
        break;
    }
    }
}

void check_atan2(std::uint64_t seed, std::uint64_t count) {
    judge::use_double_range();
    judge::Atan2Judge judged;
    std::mt19937_64 gen(seed);
    for (std::uint64_t i = 0; i < count; ++i) {
        double y = 0, x = 0;
        atan2_pair(gen, i, y, x);
        const double want = direct_judge ? judge::atan2(y, x) : judged.at(y, x);
        const double got = cr::atan2(y, x);
        if (!judge::same(got, want)) {
            fail("atan2", y, x, got, want);
        }
    }
    checked += count;
    widened_pairs += judged.widened();
    undecided_pairs += judged.undecided();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Splits [0, n) into chunks of 2^20 that `threads` threads take in turn, each calling
// work(chunk_begin, chunk_end).
template <typename Work> void run_parallel(int threads, std::uint64_t n, Work work) {
    const std::uint64_t chunk = 1 << 20;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (;;) {
                const std::uint64_t begin = next.fetch_add(chunk);
                if (begin >= n) {
                    return;
                }
                work(begin, std::min(n, begin + chunk));
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::uint64_t v = std::strtoull(argv[i + 1], nullptr, 10);
        if (name == "--threads") {
            o.threads = static_cast<int>(v);
        } else if (name == "--atan2-pairs") {
            o.atan2_pairs = v;
        } else if (name == "--first-float") {
            o.first_float = v;
        } else if (name == "--float-count") {
            o.float_count = v;
        } else if (name == "--direct") {
            o.direct = v != 0;
        } else if (name == "--every") {
            o.every = std::max<std::uint64_t>(1, v);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock(); // every thread's time
    const std::uint64_t first = o.first_float;
    const std::uint64_t every = o.every;
    direct_judge = o.direct;
    run_parallel(o.threads, o.float_count, [&](std::uint64_t b, std::uint64_t e) {
        if ((b >> 20) % every == 0) {
            check_floats(first + b, first + e);
        }
    });
    const double float_seconds = seconds_since(t0);
    const double float_cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const std::uint64_t float_checks = checked;
    std::printf("sin and cos of %llu single-precision values from bit pattern %llu: %llu results, "
                "%llu wrong, %.1f s\n",
                static_cast<unsigned long long>(float_checks / 2),
                static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(float_checks),
                static_cast<unsigned long long>(failed.load()), float_seconds);
    // The thread time a result, and the whole range's 2^33 results at that on 8 threads busy
    // throughout: less sensitive than the wall time to other work on the machine and to a
    // sample's few chunks shared unevenly.
    const double ns_a_result = float_checks == 0 ? 0 : 1e9 * float_cpu / float_checks;
    std::printf("thread time %.1f ns a result: all floats on 8 threads in %.0f s at that "
                "(aim: 126 s, ten times 1,260 s)\n",
                ns_a_result, ns_a_result * 0x1p33 / 8 / 1e9);
    std::printf("slow path: %llu of the %llu sin and cos calls (aim: below one in 10^6)\n",
                static_cast<unsigned long long>(float_slow_calls.load()),
                static_cast<unsigned long long>(float_checks));
    std::printf("judged by MPFR's sin_cos after the steps could not decide: %llu floats\n",
                static_cast<unsigned long long>(undecided_steps.load()));
    std::fflush(stdout);

    const std::uint64_t failed_before = failed;
    const auto t1 = std::chrono::steady_clock::now();
    run_parallel(o.threads, o.atan2_pairs,
                 [&](std::uint64_t b, std::uint64_t e) { check_atan2(0x5eed0000u + b, e - b); });
    std::printf("atan2 of %llu random pairs: %llu wrong, %.1f s\n",
                static_cast<unsigned long long>(o.atan2_pairs),
                static_cast<unsigned long long>(failed.load() - failed_before), seconds_since(t1));
    std::printf("judged at 127 bits after 63 could not decide: %llu pairs; by MPFR's atan2 (the "
                "special values among them): %llu\n",
                static_cast<unsigned long long>(widened_pairs.load()),
                static_cast<unsigned long long>(undecided_pairs.load()));
    std::printf("total: %llu results, %llu wrong, %.1f s on %d threads\n",
                static_cast<unsigned long long>(checked.load()),
                static_cast<unsigned long long>(failed.load()), seconds_since(t0), o.threads);
    return failed == 0 ? 0 : 1;
}
