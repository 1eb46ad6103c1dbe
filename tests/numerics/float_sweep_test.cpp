// The stepping judge against MPFR's own sin_cos value by value: runs across binade edges,
// through the subnormals and zero, past the largest float, around the hardest floats, from
// unordered calls, below 2^-24 where the series start; a result one ulp off in either direction
// is refused; and the held values stay within the bound the judge takes over whole runs.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/numerics/float_sweep.h"

namespace {

double widened(std::uint32_t pattern) {
    float f = 0;
    std::memcpy(&f, &pattern, sizeof f);
    return f;
}

std::uint32_t pattern_of(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct FloatRun {
    std::uint32_t first;
    std::uint32_t count;
};

std::vector<FloatRun> float_runs() {
    std::vector<FloatRun> r = {
        {0x00000000u, 3000},         // +0 and the smallest subnormals
        {0x007ff000u, 8192},         // the subnormals into the normals
        {0x21800000u, 4096},         // about 2^-60, where the series start takes over
        {0x33800000u - 4096u, 8192}, // across 2^-24, into the steps
        {0x3f7ff000u, 8192},         // across 1
        {0x40490000u, 8192},         // about pi
        {0x4b7ff000u, 8192},         // where floats become whole numbers
        {0x7f7ff000u, 10000},        // the largest floats, infinity and the NaNs
        {0x80000000u, 3000},         // -0 and the negative subnormals
        {0xc0c90000u, 8192},         // about -2 pi
        {0xbf800000u - 4096u, 8192}, // across -1
        {0xff7ff000u, 5000},         // the most negative floats and infinity
    };
    // The floats whose sin or cos lies nearest a rounding boundary, each inside a short run.
    for (float hard : {0x1.5p-20f, 0x1.879f44p+103f, 0x1.c3e0bep+76f, 0x1.fcb922p+1f,
                       0x1.8dc0f2p-23f, 0x1.c48c6p-25f}) {
        r.push_back({pattern_of(hard) - 500, 1000});
        r.push_back({pattern_of(-hard) - 500, 1000});
    }
    return r;
}

TEST(FloatSweep, MatchesMpfrValueByValue) {
    judge::use_double_range();
    judge::FloatSweep sweep;
    for (const FloatRun& run : float_runs()) {
        for (std::uint32_t i = 0; i < run.count; ++i) {
            const std::uint32_t b = run.first + i;
            const double x = widened(b);
            const judge::SinCos got = sweep.at(b);
            const judge::SinCos want = judge::sin_cos(x);
            ASSERT_TRUE(judge::same(got.sin, want.sin) && judge::same(got.cos, want.cos))
                << judge::hex(x) << ": " << judge::hex(got.sin) << ", " << judge::hex(got.cos)
                << " against " << judge::hex(want.sin) << ", " << judge::hex(want.cos);
        }
    }
    // The stepped values decide nearly all of theirs.
    EXPECT_LT(sweep.undecided(), sweep.judged() / 100);
}

TEST(FloatSweep, UnorderedCallsMatchMpfr) {
    judge::use_double_range();
    judge::FloatSweep sweep;
    std::uint32_t b = 12345;
    for (int i = 0; i < 2000; ++i) {
        b = b * 1664525u + 1013904223u;
        const judge::SinCos want = judge::sin_cos(widened(b));
        const judge::SinCos got = sweep.at(b);
        ASSERT_TRUE(judge::same(got.sin, want.sin) && judge::same(got.cos, want.cos))
            << judge::hex(widened(b));
    }
}

// One ulp up or down in either result is refused, also where the run has stepped far from
// its start and where the value is near a rounding boundary.
TEST(FloatSweep, RefusesAResultOneUlpOff) {
    judge::use_double_range();
    judge::FloatSweep sweep;
    for (const FloatRun& run : float_runs()) {
        for (std::uint32_t i = 0; i < run.count; i += run.count / 7) {
            const std::uint32_t b = run.first + i;
            const double x = widened(b);
            if (!std::isfinite(x)) {
                continue;
            }
            for (std::uint32_t j = run.first; j < b; ++j) {
                sweep.at(j); // step the run up to b
            }
            const judge::SinCos right = judge::sin_cos(x);
            EXPECT_TRUE(sweep.accepts(b, right.sin, right.cos)) << judge::hex(x);
            for (double dir : {-INFINITY, INFINITY}) {
                EXPECT_FALSE(sweep.accepts(b, std::nextafter(right.sin, dir), right.cos))
                    << judge::hex(x);
                EXPECT_FALSE(sweep.accepts(b, right.sin, std::nextafter(right.cos, dir)))
                    << judge::hex(x);
            }
        }
    }
}

// Over whole runs (to the restart from MPFR) of small, middling, huge and negative floats, the
// held fixed-point values differ from the exact sin and cos by no more than the judge's bound:
// a bound too tight for the products' truncation, or steps that drift, fail here.
TEST(FloatSweep, HeldValuesWithinTheBound) {
    judge::use_double_range();
    mpfr_t arg, s, c, held;
    mpfr_init2(arg, 53);
    mpfr_inits2(400, s, c, held, static_cast<mpfr_ptr>(nullptr));
    // The error of a held value in units of 2^-124, as a double (far from overflow).
    const auto units_off = [&](judge::fixed::i128 v, mpfr_t exact) {
        const bool negative = v < 0;
        const judge::fixed::u128 m = static_cast<judge::fixed::u128>(negative ? -v : v);
        mpfr_set_uj(held, static_cast<std::uint64_t>(m >> 64), MPFR_RNDN);
        mpfr_mul_2ui(held, held, 64, MPFR_RNDN);
        mpfr_add_ui(held, held, static_cast<unsigned long>(static_cast<std::uint64_t>(m)),
                    MPFR_RNDN);
        if (negative) {
            mpfr_neg(held, held, MPFR_RNDN);
        }
        mpfr_div_2ui(held, held, 124, MPFR_RNDN);
        mpfr_sub(held, held, exact, MPFR_RNDN);
        mpfr_mul_2ui(held, held, 124, MPFR_RNDN);
        return std::fabs(mpfr_get_d(held, MPFR_RNDN));
    };
    for (const float first : {0x1p-24f, 1.0f, 0x1.4p+20f, 0x1.2p+100f, -3.0f, 0x1.fffffep+127f}) {
        judge::FloatSweep sweep;
        double worst = 0;
        const std::uint32_t from = pattern_of(first) - (first == 0x1.fffffep+127f ? 70000 : 0);
        for (std::uint32_t i = 0; i < 65537; ++i) {
            const std::uint32_t b = from + i;
            sweep.at(b);
            const judge::FloatSweep::Held h = sweep.held();
            if (i % 4096 != 0 && i != 65536) {
                continue;
            }
            mpfr_set_d(arg, widened(b), MPFR_RNDN);
            mpfr_sin_cos(s, c, arg, MPFR_RNDN);
            const double off = std::max(units_off(h.sin, s), units_off(h.cos, c));
            ASSERT_LE(off, static_cast<double>(h.bound)) << judge::hex(widened(b)) << " step " << i;
            worst = std::max(worst, off / static_cast<double>(h.bound));
        }
        // The steps do drift: the bound is not idle, nor far beyond the drift.
        EXPECT_GT(worst, 0.05) << judge::hex(first);
    }
    mpfr_clears(arg, s, c, held, static_cast<mpfr_ptr>(nullptr));
}

} // namespace
