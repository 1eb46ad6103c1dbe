// The pieces behind the rounding test: the fast path's error stays well inside the bound the
// test assumes, and the slow path alone gives MPFR's rounding wherever it is called.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/accurate_eval.h"
#include "numerics/atan_eval.h"
#include "numerics/paths.h"
#include "numerics/reduce.h"
#include "numerics/sincos_eval.h"
#include "numerics/slow_path.h"
#include "numerics/trig.h"
#include "tests/numerics/mpfr_judge.h"
#include "tests/numerics/steering_angles.h"

using namespace rollvex;

namespace {

using namespace cr::detail;

class FastPath : public ::testing::Test {
  protected:
    void SetUp() override { judge::use_double_range(); }
};

// Arguments near multiples of pi/256, where the reduction cancels most of x: the steering
// angles, doubles nearest k pi/256 and a few ulps off, floats nearest k pi/256.
std::vector<double> near_multiples(std::mt19937_64& gen, int count) {
    std::vector<double> xs = reachable_steering_angles();
    const double step = 3.14159265358979323846 / 256;
    std::uniform_int_distribution<long> k_of(1, 2000000);
    for (int i = 0; i < count; ++i) {
        const double kd = static_cast<double>(k_of(gen)) * (gen() % 2 == 0 ? 1 : -1);
        const double x = kd * step;
        double off = x;
        for (int ulps = 1 + static_cast<int>(gen() % 3); ulps > 0; --ulps) {
            off = std::nextafter(off, gen() % 2 == 0 ? 1e300 : -1e300);
        }
        xs.push_back(x);
        xs.push_back(off);
        xs.push_back(static_cast<double>(static_cast<float>(x)));
    }
    return xs;
}

// Half the bound: a measured maximum this close to it would mean the analysis is too tight.
TEST_F(FastPath, ReductionsKeepTheirBounds) {
    std::mt19937_64 gen(20);
    std::vector<double> xs = near_multiples(gen, 20000);
    std::uniform_real_distribution<double> moderate(-30000.0, 30000.0);
    for (int i = 0; i < 20000; ++i) {
        xs.push_back(moderate(gen));
        xs.push_back(std::ldexp(moderate(gen), static_cast<int>(gen() % 1000)));
    }
    double worst = 0, worst_fine = 0, worst_absolute = 0;
    int not_ok = 0, kept_small = 0;
    for (const double x : xs) {
        if (std::fabs(x) < 0x1p-26) {
            continue;
        }
        const Reduced red = reduce(x);
        const Reduced fine = reduce_fine(x);
        not_ok += !red.ok + !fine.ok;
        // A quick r kept below the guard, off the multiples of pi/2, holds its absolute bound.
        const bool small_kept = std::fabs(x) < short_reduction_limit && (red.k & 127) != 0 &&
                                std::fabs(red.r.hi) < cancellation_guard;
        if (red.ok && small_kept) {
            ++kept_small;
            const double relative = judge::relative_error_reduced(x, red.r.hi, red.r.lo);
            worst_absolute = std::max(worst_absolute, relative * std::fabs(red.r.hi));
        } else if (red.ok) {
            worst = std::max(worst, judge::relative_error_reduced(x, red.r.hi, red.r.lo));
        }
        if (fine.ok) {
            worst_fine =
                std::max(worst_fine, judge::relative_error_reduced(x, fine.r.hi, fine.r.lo));
        }
    }
    EXPECT_EQ(not_ok, 0);
    EXPECT_LT(worst, reduce_error / 2) << "2^" << std::log2(worst);
    EXPECT_LT(worst_fine, reduce_fine_error / 2) << "2^" << std::log2(worst_fine);
    EXPECT_GT(kept_small, 10000);
    EXPECT_LT(worst_absolute, reduce_absolute_error / 2) << "2^" << std::log2(worst_absolute);
    std::printf("worst relative errors of r: quick 2^%.1f, fine 2^%.1f; absolute error of the "
                "quick r kept below the guard 2^%.1f (%d)\n",
                std::log2(worst), std::log2(worst_fine), std::log2(worst_absolute), kept_small);
}

// Both stages on the same arguments: the fast evaluation after reduce, the accurate one after
// reduce_fine.
TEST_F(FastPath, SinCosErrorsStayBelowHalfTheirBounds) {
    std::mt19937_64 gen(21);
    std::uniform_real_distribution<double> moderate(-30000.0, 30000.0);
    std::uniform_real_distribution<double> small(-1.0, 1.0);
    // Near the first table point with t about -pi/512, where the result is half the table's
    // sine and the error largest; in every quadrant.
    const double half_pi = 1.5707963267948966;
    std::uniform_real_distribution<double> worst_band(half_pi / 256, half_pi / 128 * 0.75);
    std::vector<double> xs = near_multiples(gen, 5000);
    for (int i = 0; i < 100000; ++i) {
        const double worst = (worst_band(gen) + static_cast<double>(gen() % 4) * half_pi) *
                             (gen() % 2 == 0 ? 1.0 : -1.0);
        const int kind = i % 4;
        xs.push_back(kind == 0   ? moderate(gen)
                     : kind == 1 ? small(gen)
                     : kind == 2 ? std::ldexp(small(gen), 200)
                                 : worst);
    }
    // Just off multiples of pi/2, where the fast result meets the finer bound.
    std::uniform_real_distribution<double> tiny_exponent(-26.0, -20.0);
    for (int i = 0; i < 20000; ++i) {
        const double q = static_cast<double>(gen() % 4000) * half_pi;
        const double tiny = std::exp2(tiny_exponent(gen)) * (gen() % 2 == 0 ? 1.0 : -1.0);
        xs.push_back(i % 2 == 0 ? tiny : q + tiny);
    }
    double fast_sin = 0, fast_cos = 0, accurate_sin = 0, accurate_cos = 0, finer = 0;
    int finer_count = 0;
    for (const double x : xs) {
        if (std::fabs(x) < 0x1p-26) {
            continue;
        }
        const Reduced red = reduce(x);
        if (red.ok) {
            const SinCosDD sc = sincos_reduced(red);
            const double es = judge::relative_error_sin(x, sc.sin.hi, sc.sin.lo);
            const double ec = judge::relative_error_cos(x, sc.cos.hi, sc.cos.lo);
            fast_sin = std::max(fast_sin, es);
            fast_cos = std::max(fast_cos, ec);
            if (within_finer_bound(red)) {
                finer = std::max({finer, es, ec});
                ++finer_count;
            }
        }
        const Reduced fine = reduce_fine(x);
        if (fine.ok) {
            const SinCosDD sc = sincos_accurate(fine);
            accurate_sin =
                std::max(accurate_sin, judge::relative_error_sin(x, sc.sin.hi, sc.sin.lo));
            accurate_cos =
                std::max(accurate_cos, judge::relative_error_cos(x, sc.cos.hi, sc.cos.lo));
        }
    }
    EXPECT_LT(fast_sin, sincos_fast_error / 2) << "2^" << std::log2(fast_sin);
    EXPECT_LT(fast_cos, sincos_fast_error / 2) << "2^" << std::log2(fast_cos);
    EXPECT_LT(accurate_sin, accurate_error / 2) << "2^" << std::log2(accurate_sin);
    EXPECT_LT(accurate_cos, accurate_error / 2) << "2^" << std::log2(accurate_cos);
    EXPECT_GT(finer_count, 15000);
    EXPECT_LT(finer, accurate_error / 2) << "2^" << std::log2(finer);
    std::printf("worst relative errors: fast sin 2^%.1f cos 2^%.1f (2^%.1f just off multiples of "
                "pi/2), accurate sin 2^%.1f cos 2^%.1f\n",
                std::log2(fast_sin), std::log2(fast_cos), std::log2(finer), std::log2(accurate_sin),
                std::log2(accurate_cos));
}

TEST_F(FastPath, AtanErrorsStayBelowHalfTheirBounds) {
    std::mt19937_64 gen(22);
    std::uniform_real_distribution<double> den(1.0, 2.0);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    std::uniform_real_distribution<double> near_worst(1.0 / 128, 3.0 / 128); // result half atan c
    double fast = 0, accurate = 0;
    for (int i = 0; i < 120000; ++i) {
        // Kind 4: single-precision pairs, as the model's speeds are. Kind 5: midway between
        // two table points, where |t| is largest and so is the quotient's correction.
        const int kind = i % 6;
        const double d = kind == 4 ? static_cast<float>(den(gen)) : den(gen);
        const double midway = (static_cast<double>(gen() % 64) + 0.5) / 64;
        const double n = kind == 4   ? static_cast<float>(d * part(gen))
                         : kind == 0 ? d * part(gen)
                         : kind == 1 ? std::ldexp(d * part(gen), -static_cast<int>(gen() % 58))
                         : kind == 2 ? d * near_worst(gen)
                         : kind == 5 ? d * midway * (1 + 0x1p-30 * (part(gen) - 0.5))
                                     : d * static_cast<double>(gen() % 65) / 64; // on a point
        if (n == 0 || n > d) {
            continue;
        }
        const DoubleDouble t = atan_reduced(n, d);
        fast = std::max(fast, judge::relative_error_atan2(n, d, t.hi, t.lo));
        // The lanes cut every pair, short ones too.
        double c = 0;
        const auto point = static_cast<int>(atan_table_point(n, d, c));
        const DoubleDouble cut = atan_from_parts(cut_quotient(n, d, c), atan_table[point]);
        fast = std::max(fast, judge::relative_error_atan2(n, d, cut.hi, cut.lo));
        const DoubleDouble a = atan_accurate(n, d);
        accurate = std::max(accurate, judge::relative_error_atan2(n, d, a.hi, a.lo));
    }
    EXPECT_LT(fast, atan_fast_error / 2) << "2^" << std::log2(fast);
    EXPECT_LT(accurate, accurate_error / 2) << "2^" << std::log2(accurate);
    std::printf("worst relative errors: fast atan 2^%.1f, accurate 2^%.1f\n", std::log2(fast),
                std::log2(accurate));
}

// Every steering angle the keys reach is decided without the slow path, and rightly.
TEST_F(FastPath, SteeringAnglesTakeNoSlowPath) {
    const std::vector<double> angles = reachable_steering_angles();
    EXPECT_GE(angles.size(), 129u);
    for (const double x : angles) {
        EXPECT_NE(sincos_path(x), Path::slow) << judge::hex(x);
        const cr::SinCos sc = cr::sincos(x);
        EXPECT_TRUE(judge::same(sc.sin, judge::sin(x))) << judge::hex(x);
        EXPECT_TRUE(judge::same(sc.cos, judge::cos(x))) << judge::hex(x);
    }
}

TEST_F(FastPath, SlowPathAloneRoundsLikeMpfr) {
    std::mt19937_64 gen(23);
    std::uniform_real_distribution<double> moderate(-100.0, 100.0);
    int failed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::uint64_t bits = gen();
        double huge = 0;
        std::memcpy(&huge, &bits, sizeof huge);
        for (double x : {moderate(gen), huge}) {
            if (!std::isfinite(x) || std::fabs(x) < 0x1p-26) {
                continue;
            }
            failed += !judge::same(slow_sin(x), judge::sin(x));
            failed += !judge::same(slow_cos(x), judge::cos(x));
        }
        const double d = 1.0 + std::ldexp(static_cast<double>(gen() >> 12), -52);
        const double n = std::ldexp(d * std::ldexp(static_cast<double>(gen() >> 11), -53),
                                    -static_cast<int>(gen() % 50));
        if (n == 0) {
            continue;
        }
        const bool swapped = i % 2 == 1, x_negative = i % 3 == 0, y_negative = i % 5 == 0;
        double y = swapped ? d : n;
        double x = swapped ? n : d;
        const AtanProblem p{n, d, swapped, x_negative, y_negative, atan_reduced(n, d).hi};
        failed +=
            !judge::same(slow_atan2(p), judge::atan2(y_negative ? -y : y, x_negative ? -x : x));
    }
    EXPECT_EQ(failed, 0);
}

} // namespace
