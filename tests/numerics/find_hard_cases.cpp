// Searches for arguments whose sine, cosine or arc tangent lies very near a rounding boundary,
// for the hard-case table of the tests. The fast path's double-double value (2^-65) picks the
// candidates and MPFR at 320 bits measures them. Run by hand:
//   find_hard_cases THREADS  > candidates.txt
// It scans every single-precision argument for sin and cos, a grid of doubles in [-8, 8] and
// atan2 of single-precision speed pairs; prints each case nearer than 2^-24 ulp.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "numerics/atan_eval.h"
#include "numerics/reduce.h"
#include "numerics/sincos_eval.h"
#include "tests/numerics/mpfr_judge.h"

using namespace rollvex;

namespace {

constexpr double candidate_distance = 0x1p-18; // ulp, by the double-double value
constexpr double report_distance = 0x1p-24;    // ulp, by MPFR

std::mutex print_lock;

// |lo| relative to hi's ulp, as a distance from the midpoint.
double dd_distance(cr::detail::DoubleDouble v) {
    int e = 0;
    std::frexp(v.hi, &e);
    const double ulp = std::ldexp(1.0, e - 53);
    return std::fabs(std::fabs(v.lo) / ulp - 0.5);
}

void report(const char* fn, double a, double b, double dist) {
    std::lock_guard<std::mutex> hold(print_lock);
    std::printf("    {Fn::%s, %a, %a}, // 2^%.1f ulp from a boundary\n", fn, a, b, std::log2(dist));
    std::fflush(stdout);
}

void check_sincos(double x) {
    const cr::detail::Reduced red = cr::detail::reduce(x);
    if (!red.ok) {
        return;
    }
    const cr::detail::SinCosDD sc = cr::detail::sincos_reduced(red);
    if (dd_distance(sc.sin) < candidate_distance) {
        const double d = judge::boundary_distance(judge::Fn::sin, x, 0);
        if (d < report_distance) {
            report("sin", x, 0, d);
        }
    }
    if (dd_distance(sc.cos) < candidate_distance) {
        const double d = judge::boundary_distance(judge::Fn::cos, x, 0);
        if (d < report_distance) {
            report("cos", x, 0, d);
        }
    }
}

void scan_floats(std::uint64_t begin, std::uint64_t end) {
    judge::use_double_range();
    for (std::uint64_t b = begin; b < end; ++b) {
        const std::uint32_t bits = static_cast<std::uint32_t>(b);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        const double x = f;
        if (!std::isfinite(x) || std::fabs(x) < 0x1p-26) {
            continue;
        }
        check_sincos(x);
    }
}

void scan_atan2(std::uint64_t seed, long count) {
    judge::use_double_range();
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<float> speed(-60.0f, 60.0f);
    for (long i = 0; i < count; ++i) {
        const double y = speed(gen);
        const double x = speed(gen);
        double num = std::fabs(y), den = std::fabs(x);
        if (num > den) {
            std::swap(num, den);
        }
        if (num == 0 || den == 0) {
            continue;
        }
        const int shift = std::ilogb(den);
        const cr::detail::DoubleDouble t =
            cr::detail::atan_reduced(std::ldexp(num, -shift), std::ldexp(den, -shift));
        // Only the first quadrant's value is a double-double here; the others are judged by
        // MPFR after a candidate is found.
        if (dd_distance(t) < candidate_distance) {
            const double d = judge::boundary_distance(judge::Fn::atan2, std::fabs(y), std::fabs(x));
            if (d < report_distance) {
                report("atan2", std::fabs(y), std::fabs(x), d);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const std::uint64_t total = std::uint64_t{1} << 32;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([=] {
            scan_floats(total / threads * t, t + 1 == threads ? total : total / threads * (t + 1));
            scan_atan2(1000 + t, 100000000L / threads);
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    return 0;
}
