// Stepping sin and cos from float to float in 128-bit fixed point: between neighbours of one
// binade the argument grows by the same step d, so (s, c) turns by the angle d each time.
//
// The error bound, in units u = 2^-124 of the fixed point: the starting values and sin d,
// cos d are MPFR's at 127 bits (within 2^-128 = u/16, since all lie in [-1, 1]) rounded
// to the nearest unit, so each is within 0.5625u. Let E be the error vector (S - s, C - c) of
// the held values against the exact ones, in the 2-norm. One step computes
// S' = S cd + C sd and C' = C cd - S sd with the held cd, sd, whose matrix M differs from the
// exact rotation R by a scaled rotation of norm at most sqrt(2) 0.5625u < 0.8u (so |M| is
// below 1 + 0.8u); each product falls short of the exact one by less than 2u (fixed::mul), so
// the sum and the difference are off by less than 4u and 2u, 4.48u in the 2-norm. With
// |(sin, cos)| = 1, E' = M E + (M - R)(sin, cos) + e gives |E'| <= (1 + 0.8u)|E| + 5.28u, and
// from |E| <= 0.8u at the start, after n <= 2^16 steps
// |E| <= (1 + 0.8u)^n (0.8 + 5.28 n) u < (6n + 1) u. Each value's error is at most |E|, and
// every value stays below 2 in magnitude, as fixed::mul needs.
//
// Below 2^-24 the series take the steps' place, in integers scaled to 64 bits below the
// result's last place; each bound is in the comment of its function.
#include "tests/numerics/float_sweep.h"

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>

#include "tests/numerics/fixed128.h"

namespace judge {

namespace {

using fixed::i128;
using fixed::u128;

static_assert(GMP_LIMB_BITS == 64, "two limbs must hold a fixed-point value");

constexpr mpfr_prec_t bits = 127;
// A run restarts from MPFR's sin_cos after this many steps, keeping the bound's n small.
constexpr std::uint64_t longest_run = std::uint64_t{1} << 16;

double widened(std::uint32_t pattern) {
    float f = 0;
    std::memcpy(&f, &pattern, sizeof f);
    return f;
}

// |x| = m 2^(e - 23) with m in [2^23, 2^24), for a nonzero finite float widened to double
// (the float subnormals are normal doubles, their significands as short).
void split(double x, std::uint64_t& m, int& e) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    e = static_cast<int>((b >> 52) & 0x7ff) - 1023;
    m = ((b & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) >> 29;
}

// sin x for a nonzero float x below 2^-24 (e <= -25), in units 2^(e - 116), 64 bits below the
// double's last place. sin |x| = |x| - |x|^3/6 + t with t in [0, |x|^5/120] (alternating,
// decreasing terms). |x| is m 2^93 units exactly. |x|^3/6 is m^3 2^(2e + 47)/6 units: m^3
// (below 2^72) is exact, shifted right by 8 and multiplied by floor(2^64/6) falls short of
// m^3/(6 2^8) by less than 2.17, and the shift by 8 - (-(2e + 47)), left by at most 5 or
// right (flooring), leaves it short by less than 70. |x|^5/120 is m^5 2^(4e + 1)/120 units,
// below 2^14.1. So the value returned is within 2^15 units of sin |x|.
i128 sin_tiny(std::uint64_t m, int e) {
    const u128 cube = static_cast<u128>(m) * m * m;
    const std::uint64_t sixth = 0x2aaaaaaaaaaaaaaau; // floor(2^64 / 6)
    const std::uint64_t over_6 = static_cast<std::uint64_t>(
        (static_cast<u128>(static_cast<std::uint64_t>(cube >> 8)) * sixth) >> 64);
    const int shift = 8 + 2 * e + 47; // <= 5
    u128 term = 0;
    if (shift >= 0) {
        term = static_cast<u128>(over_6) << shift;
    } else if (shift > -64) {
        term = over_6 >> -shift;
    }
    return static_cast<i128>((static_cast<u128>(m) << 93) - term);
}
constexpr std::uint64_t sin_tiny_error = std::uint64_t{1} << 15;

// cos x for a nonzero float x below 2^-24, in units 2^-117, 64 bits below the last place of
// the doubles just below 1. cos x = 1 - x^2/2 + t with t in [0, x^4/24]. 1 is 2^117 units;
// x^2/2 is m^2 2^(2e + 70) units, m^2 exact below 2^48, shifted left by at most 20 (exact) or
// right (flooring, short by less than 1). x^4/24 is m^4 2^(4e + 25)/24 units, below 2^16.5.
// So the value returned is within 2^17 units of cos x.
i128 cos_tiny(std::uint64_t m, int e) {
    const std::uint64_t square = m * m;
    const int shift = 2 * e + 70; // <= 20
    u128 term = 0;
    if (shift >= 0) {
        term = static_cast<u128>(square) << shift;
    } else if (shift > -64) {
        term = square >> -shift;
    }
    return (i128{1} << 117) - static_cast<i128>(term);
}
constexpr std::uint64_t cos_tiny_error = std::uint64_t{1} << 17;

} // namespace

struct FloatSweep::State {
    mpfr_t arg, ms, mc, scaled;
    mpz_t whole;
    i128 s = 0, c = 0;         // the last float's sin and cos, at 124 fractional bits
    i128 sin_d = 0, cos_d = 0; // the step's
    bool running = false;      // s and c hold the last float's values
    std::uint32_t last = 0;    // that float's bits
    double last_x = 0;
    double d = std::nan(""); // the step sin_d and cos_d turn by
    std::uint64_t steps = 0; // since the run's start

    State() {
        mpfr_init2(arg, 53);
        mpfr_inits2(bits, ms, mc, scaled, static_cast<mpfr_ptr>(nullptr));
        mpz_init(whole);
    }
    ~State() {
        mpfr_clears(arg, ms, mc, scaled, static_cast<mpfr_ptr>(nullptr));
        mpz_clear(whole);
    }

    // The bound of the file's opening comment, in units of 2^-124.
    std::uint64_t error_bound() const { return 6 * steps + 1; }

    // v at 124 fractional bits, rounded to nearest (|v| <= 1: two limbs hold it).
    i128 to_fixed(const mpfr_t v) {
        mpfr_mul_2si(scaled, v, fixed::fraction_bits, MPFR_RNDN); // exact
        mpfr_get_z(whole, scaled, MPFR_RNDN);
        const u128 magnitude = (static_cast<u128>(mpz_getlimbn(whole, 1)) << 64) |
                               static_cast<u128>(mpz_getlimbn(whole, 0));
        const i128 m = static_cast<i128>(magnitude);
        return mpz_sgn(whole) < 0 ? -m : m;
    }

    void sin_cos_fixed(double x, i128& sin_x, i128& cos_x) {
        mpfr_set_d(arg, x, MPFR_RNDN);
        mpfr_sin_cos(ms, mc, arg, MPFR_RNDN);
        sin_x = to_fixed(ms);
        cos_x = to_fixed(mc);
    }

    void start(double x) {
        sin_cos_fixed(x, s, c);
        steps = 0;
        running = true;
    }

    void step(double x) {
        const double step_d = x - last_x; // neighbours: exact
        if (!(step_d == d)) {
            d = step_d;
            sin_cos_fixed(d, sin_d, cos_d);
        }
        const i128 next_s = fixed::mul(s, cos_d) + fixed::mul(c, sin_d);
        c = fixed::mul(c, cos_d) - fixed::mul(s, sin_d);
        s = next_s;
        ++steps;
    }
};

FloatSweep::FloatSweep() : state_(new State) {}
FloatSweep::~FloatSweep() {
    delete state_;
}

FloatSweep::Held FloatSweep::held() const {
    return {state_->s, state_->c, state_->error_bound()};
}

SinCos FloatSweep::at(std::uint32_t pattern) {
    State& st = *state_;
    const double x = widened(pattern);
    ++judged_;
    SinCos out{};
    if (!std::isfinite(x) || x == 0) {
        st.running = false;
        return sin_cos(x);
    }
    bool known = false;
    if (std::fabs(x) < 0x1p-24) {
        // The steps' absolute bound says nothing about a sine that small: its series does.
        st.running = false;
        std::uint64_t m = 0;
        int e = 0;
        split(x, m, e);
        const i128 sin_abs = sin_tiny(m, e);
        known = fixed::decided(x < 0 ? -sin_abs : sin_abs, sin_tiny_error, e - 116, out.sin) &&
                fixed::decided(cos_tiny(m, e), cos_tiny_error, -117, out.cos);
    } else {
        if (st.running && pattern == st.last + 1 && st.steps < longest_run) {
            st.step(x);
        } else {
            st.start(x);
        }
        st.last = pattern;
        st.last_x = x;
        const std::uint64_t error = st.error_bound();
        known = fixed::decided(st.s, error, -fixed::fraction_bits, out.sin) &&
                fixed::decided(st.c, error, -fixed::fraction_bits, out.cos);
    }
    if (!known) {
        ++undecided_;
        return sin_cos(x);
    }
    return out;
}

} // namespace judge
