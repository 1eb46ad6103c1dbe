// The fixed-point pieces of the float judge against exact arithmetic: products within their
// one-sided bound, and intervals rounded to double against MPFR's rounding of both ends, on a
// table of edges (ties, powers of two, the carry into the next binade, zero, signs, tiny
// scales) and random intervals of every length.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/numerics/fixed128.h"
#include "tests/numerics/mpfr_judge.h"

namespace {

using judge::fixed::i128;
using judge::fixed::u128;

constexpr i128 one = i128{1} << 124;

// r = v exactly (r has at least 128 bits).
void set_exact(mpfr_t r, i128 v) {
    const u128 m = v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v);
    mpfr_set_uj(r, static_cast<std::uint64_t>(m >> 64), MPFR_RNDN);
    mpfr_mul_2ui(r, r, 64, MPFR_RNDN);
    mpfr_add_ui(r, r, static_cast<unsigned long>(static_cast<std::uint64_t>(m)), MPFR_RNDN);
    if (v < 0) {
        mpfr_neg(r, r, MPFR_RNDN);
    }
}

// v * 2^scale rounded to nearest by MPFR.
double mpfr_nearest(i128 v, int scale) {
    mpfr_t r;
    mpfr_init2(r, 256);
    set_exact(r, v);
    mpfr_mul_2si(r, r, scale, MPFR_RNDN);
    const double d = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(r);
    return d;
}

// Whether v * 2^scale lies exactly halfway between two doubles.
bool is_tie(i128 v) {
    const u128 m = v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v);
    const int k = judge::fixed::bit_length(m) - 53;
    return k > 0 && (m & ((u128{1} << k) - 1)) == (u128{1} << (k - 1));
}

struct Interval {
    i128 v;
    std::uint64_t err;
    int scale;
};

// decided() must give MPFR's double when both ends round to it, refuse when they do not, and
// may refuse only where an end is exactly a tie.
void expect_like_mpfr(const Interval& c) {
    double got = 0;
    const bool known = judge::fixed::decided(c.v, c.err, c.scale, got);
    const i128 lo = c.v - static_cast<i128>(c.err);
    const i128 hi = c.v + static_cast<i128>(c.err);
    const double a = mpfr_nearest(lo, c.scale);
    const double b = mpfr_nearest(hi, c.scale);
    const bool same_sign = (lo > 0 && hi > 0) || (lo < 0 && hi < 0);
    const bool alike = same_sign && judge::same(a, b);
    const auto where = [&] {
        return judge::hex(mpfr_nearest(c.v, c.scale)) + " err " + std::to_string(c.err) +
               " scale " + std::to_string(c.scale);
    };
    if (known) {
        EXPECT_TRUE(alike) << where();
        EXPECT_TRUE(judge::same(got, a)) << where() << ": " << judge::hex(got);
    } else {
        EXPECT_TRUE(!alike || is_tie(lo) || is_tie(hi)) << where();
    }
}

TEST(Fixed128, DecidedRoundsIntervalsLikeMpfr) {
    // At 100 fractional bits, so that the widest error (64 bits) reaches the ties about 1.
    const i128 unit = i128{1} << 100;
    const i128 ulp_above_one = i128{1} << 48; // 2^-52
    const std::vector<Interval> table = {
        {unit, 0, -100},                                            // 1 exactly
        {unit + ulp_above_one / 2, 0, -100},                        // a tie: 1 (even) or refused
        {unit + ulp_above_one / 2 - 6, 5, -100},                    // just below the tie
        {unit + ulp_above_one / 2 + 6, 5, -100},                    // just above it
        {unit + ulp_above_one / 2, 1, -100},                        // across it
        {unit - ulp_above_one / 4, 0, -100},                        // the tie below 1
        {unit, std::uint64_t{1} << 36, -100},                       // about 1, both sides
        {unit, (std::uint64_t{1} << 46) + 1, -100},                 // reaching the tie below 1
        {2 * unit - (i128{1} << 36), std::uint64_t{1} << 35, -100}, // carries into 2
        {2 * unit - 1, 1, -100},                                    // up to 2 exactly
        {-unit - ulp_above_one / 2 - 6, 5, -100},                   // negative
        {-(unit / 3), 1000, -100},
        {5, 10, -124}, // reaches zero
        {0, 0, -124},
        {-3, 2, -124},
        {3, 0, -124},                                             // fewer than 53 bits
        {(i128{1} << 116) + 12345, std::uint64_t{1} << 15, -265}, // the smallest floats' sin
        {(i128{1} << 117) - 1, std::uint64_t{1} << 17, -117},     // cos below 2^-60
    };
    for (const Interval& c : table) {
        expect_like_mpfr(c);
    }
    std::mt19937_64 gen(1241);
    for (int i = 0; i < 20000; ++i) {
        const int length = 54 + static_cast<int>(gen() % 72);
        i128 v = static_cast<i128>((static_cast<u128>(gen()) << 64 | gen()) >> (128 - length));
        v |= i128{1} << (length - 1);
        const int err_bits = static_cast<int>(gen() % (length - 40 > 63 ? 63 : length - 40));
        const std::uint64_t err = gen() >> (64 - err_bits - 1) >> 1;
        expect_like_mpfr({(gen() & 1) != 0 ? -v : v, err, -124 - static_cast<int>(gen() % 100)});
    }
}

// fixed::mul falls short of the exact product by less than 2 units, for every sign.
TEST(Fixed128, ProductWithinItsBound) {
    std::mt19937_64 gen(124);
    mpfr_t a, b, exact, got;
    mpfr_inits2(400, a, b, exact, got, static_cast<mpfr_ptr>(nullptr));
    std::vector<std::pair<i128, i128>> cases = {
        {one, one},
        {-one, one},
        {-one, -one},
        {2 * one - 1, 2 * one - 1},
        {-(2 * one - 1), 2 * one - 1},
        {1, 1},
        {-1, 1},
        {-1, -1},
        {0, -one},
        {one / 3, -(one / 7)},
    };
    for (int i = 0; i < 20000; ++i) {
        const auto draw = [&] {
            const i128 v =
                static_cast<i128>((static_cast<u128>(gen()) << 64 | gen()) >> (3 + gen() % 120));
            return (gen() & 1) != 0 ? -v : v;
        };
        cases.push_back({draw(), draw()});
    }
    for (const auto& [x, y] : cases) {
        set_exact(a, x);
        set_exact(b, y);
        mpfr_mul(exact, a, b, MPFR_RNDN); // exact at 400 bits
        mpfr_div_2ui(exact, exact, 124, MPFR_RNDN);
        set_exact(got, judge::fixed::mul(x, y));
        mpfr_sub(exact, exact, got, MPFR_RNDN); // the shortfall, exact
        EXPECT_TRUE(mpfr_cmp_ui(exact, 0) >= 0 && mpfr_cmp_ui(exact, 2) < 0)
            << judge::hex(mpfr_get_d(a, MPFR_RNDN)) << " " << judge::hex(mpfr_get_d(b, MPFR_RNDN))
            << ": " << mpfr_get_d(exact, MPFR_RNDN);
    }
    mpfr_clears(a, b, exact, got, static_cast<mpfr_ptr>(nullptr));
}

} // namespace
