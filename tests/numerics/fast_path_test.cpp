// The pieces behind the rounding test: the fast path's error stays well inside the bound the
// test assumes, and the slow path alone gives MPFR's rounding wherever it is called.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "numerics/atan_eval.h"
#include "numerics/reduce.h"
#include "numerics/sincos_eval.h"
#include "numerics/slow_path.h"
#include "tests/numerics/mpfr_judge.h"

using namespace rollvex;

namespace {

using namespace cr::detail;

class FastPath : public ::testing::Test {
  protected:
    void SetUp() override { judge::use_double_range(); }
};

// Half the bound: a measured maximum this close to it would mean the analysis is too tight.
TEST_F(FastPath, SinCosErrorStaysBelowHalfTheBound) {
    std::mt19937_64 gen(21);
    std::uniform_real_distribution<double> moderate(-30000.0, 30000.0);
    std::uniform_real_distribution<double> small(-1.0, 1.0);
    // Near the first table point with t about -pi/512, where the result is half the table's
    // sine and the error largest; in every quadrant.
    const double half_pi = 1.5707963267948966;
    std::uniform_real_distribution<double> worst_band(half_pi / 256, half_pi / 128 * 0.75);
    double worst_sin = 0, worst_cos = 0;
    for (int i = 0; i < 100000; ++i) {
        const double worst = (worst_band(gen) + static_cast<double>(gen() % 4) * half_pi) *
                             (gen() % 2 == 0 ? 1.0 : -1.0);
        const int kind = i % 4;
        const double x = kind == 0   ? moderate(gen)
                         : kind == 1 ? small(gen)
                         : kind == 2 ? std::ldexp(small(gen), 200)
                                     : worst;
        const Reduced red = reduce(x);
        if (!red.ok) {
            continue;
        }
        const SinCosDD sc = sincos_reduced(red);
        worst_sin = std::max(worst_sin, judge::relative_error_sin(x, sc.sin.hi, sc.sin.lo));
        worst_cos = std::max(worst_cos, judge::relative_error_cos(x, sc.cos.hi, sc.cos.lo));
    }
    EXPECT_LT(worst_sin, sincos_fast_error / 2) << "2^" << std::log2(worst_sin);
    EXPECT_LT(worst_cos, sincos_fast_error / 2) << "2^" << std::log2(worst_cos);
}

TEST_F(FastPath, AtanErrorStaysBelowHalfTheBound) {
    std::mt19937_64 gen(22);
    std::uniform_real_distribution<double> den(1.0, 2.0);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    std::uniform_real_distribution<double> near_worst(1.0 / 128, 3.0 / 128); // result half atan c
    double worst = 0;
    for (int i = 0; i < 100000; ++i) {
        const double d = den(gen);
        const int kind = i % 3;
        const double n = kind == 0   ? d * part(gen)
                         : kind == 1 ? std::ldexp(d * part(gen), -static_cast<int>(gen() % 58))
                                     : d * near_worst(gen);
        if (n == 0 || n > d) {
            continue;
        }
        const DoubleDouble t = atan_reduced(n, d);
        worst = std::max(worst, judge::relative_error_atan2(n, d, t.hi, t.lo));
    }
    EXPECT_LT(worst, atan_fast_error / 2) << "2^" << std::log2(worst);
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
