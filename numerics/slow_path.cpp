// Ziv's strategy in fixed point. Each attempt yields a value V and a bound E in units with the
// exact result inside [V - E, V + E]; when both ends round to the same double, that double is
// the answer, otherwise the next attempt has more fraction limbs.
#include "numerics/slow_path.h"

#include <cstdint>

#include "numerics/bits.h"
#include "numerics/fixed_point.h"
#include "numerics/tables.h"
#include "numerics/wide_mul.h"

namespace rollvex::cr::detail {
namespace {

// Fraction limbs of the attempts: 128 to 1536 bits. The first holds any argument exactly
// (|x| >= 2^-27 has no bit below 2^-80, num >= 2^-59 none below 2^-112). The long reduction reads
// 64 (frac + 2) bits of 2/pi after skipping up to 969: the table has 3072.
constexpr int precision_levels[] = {2, 4, 8, 16, 24};
static_assert(969 + 64 * (24 + 2) + 64 <= 64 * big_table_words, "2/pi table too short");

struct Approx {
    Fixed value;
    std::uint64_t error_units;
};

// The double both ends of value +- error round to; false when they differ.
bool decided(const Approx& a, double& out) {
    const Fixed e = fixed_units(a.error_units, a.value.frac());
    const double lo = to_double_nearest(sub(a.value, e));
    const double hi = to_double_nearest(add(a.value, e));
    out = to_double_nearest(a.value);
    return lo == hi;
}

Fixed half_pi_fixed(int frac) {
    return fixed_from_bits(1, half_pi_fraction_bits, frac);
}

// x = k pi/2 + y with |y| <= pi/4; y within 8 units.
struct SlowReduced {
    int quadrant;
    Fixed y;
};
SlowReduced reduce_fixed(double x, int frac) {
    constexpr double no_reduction_below = 0.75; // < pi/4: y = x exactly
    if (abs_of(x) < no_reduction_below) {
        return {0, fixed_from_double(x, frac)};
    }
    const IntegerForm f = integer_form(x);  // e >= -53
    const int skip = f.e > 2 ? f.e - 2 : 0; // bits of 2/pi that only add multiples of 4
    const int window_words = frac + 2;
    // P = m * (window of 2/pi), little-endian.
    Limbs p(static_cast<std::size_t>(window_words) + 1, 0);
    for (int i = 0; i < window_words; ++i) {
        const std::uint64_t w = table_bits(two_over_pi_bits, skip + 64 * i);
        const std::size_t at = static_cast<std::size_t>(window_words - 1 - i);
        const Wide prod = mul_wide(f.m, w);
        std::uint64_t carry = prod.hi;
        p[at] += prod.lo;
        carry += p[at] < prod.lo ? 1 : 0;
        for (std::size_t j = at + 1; carry != 0 && j < p.size(); ++j) {
            p[j] += carry;
            carry = p[j] < carry ? 1 : 0;
        }
    }
    const int count = static_cast<int>(p.size());
    const int s = 64 * window_words - (f.e - skip); // the units bit of x * 2/pi (mod 4)
    int quadrant = static_cast<int>(bits_at(p.data(), count, s) & 3);
    Fixed frac_part = fixed_zero(frac);
    for (int i = 0; i < frac; ++i) {
        frac_part.limbs[static_cast<std::size_t>(frac - 1 - i)] =
            bits_at(p.data(), count, s - 64 * (i + 1));
    }
    // Round to the nearest integer: from a half on, the fraction counts from the next one.
    if ((frac_part.limbs[static_cast<std::size_t>(frac - 1)] >> 63) != 0) {
        quadrant = (quadrant + 1) & 3;
        frac_part = sub(frac_part, fixed_one(frac));
    }
    Fixed y = mul(frac_part, half_pi_fixed(frac));
    if (sign_of(x)) {
        quadrant = (4 - quadrant) & 3;
        y = negate(y);
    }
    return {quadrant, y};
}

// sin y and cos y by their Taylor series, |y| <= 0.8 given within y_error units.
struct SinCosFixed {
    Approx sin;
    Approx cos;
};
SinCosFixed taylor_sincos(const Fixed& y, std::uint64_t y_error) {
    const int frac = y.frac();
    const Fixed y2 = mul(y, y);
    Fixed sin_sum = y;
    Fixed cos_sum = fixed_one(frac);
    Fixed sin_term = y;
    Fixed cos_term = cos_sum;
    std::uint64_t terms = 0;
    for (std::uint32_t k = 1; !is_zero(sin_term) || !is_zero(cos_term); ++k) {
        sin_term = negate(div_small(mul(sin_term, y2), (2 * k) * (2 * k + 1)));
        cos_term = negate(div_small(mul(cos_term, y2), (2 * k - 1) * (2 * k)));
        sin_sum = add(sin_sum, sin_term);
        cos_sum = add(cos_sum, cos_term);
        ++terms;
    }
    // Each term adds at most 2 units of truncation and shrinks earlier errors; y's error
    // enters both sums with a factor below 1 and y^2's below 1.3 y_error + 1, the tail after
    // the first zero term is below 3 units.
    const std::uint64_t error = 2 * y_error + 4 * terms + 16;
    return {{sin_sum, error}, {cos_sum, error}};
}

// 1/d for d in [1, 4) to within a few units, by Newton's iteration from the double reciprocal.
Fixed reciprocal(const Fixed& d) {
    const int frac = d.frac();
    const Fixed one = fixed_one(frac);
    Fixed w = fixed_from_double(1.0 / to_double_nearest(d), frac);
    for (int bits = 50; bits < 64 * frac + 64; bits *= 2) {
        w = add(w, mul(w, sub(one, mul(d, w))));
    }
    return add(w, mul(w, sub(one, mul(d, w))));
}

Approx slow_sincos_at(double x, int frac, bool want_sin) {
    const SlowReduced red = reduce_fixed(x, frac);
    const SinCosFixed sc = taylor_sincos(red.y, 8);
    const bool use_sin = want_sin == (red.quadrant % 2 == 0);
    Approx a = use_sin ? sc.sin : sc.cos;
    // sin: +sin, +cos, -sin, -cos by quadrant; cos: +cos, -sin, -cos, +sin.
    const bool neg = want_sin ? red.quadrant >= 2 : (red.quadrant == 1 || red.quadrant == 2);
    if (neg) {
        a.value = negate(a.value);
    }
    return a;
}

double slow_sin_or_cos(double x, bool want_sin) {
    double out = 0;
    for (int frac : precision_levels) {
        if (decided(slow_sincos_at(x, frac, want_sin), out)) {
            return out;
        }
    }
    return out; // not reached for any double: the last attempt's nearest value
}

Approx slow_atan2_at(const AtanProblem& p, int frac) {
    const Fixed num = fixed_from_double(p.num, frac);
    const Fixed den = fixed_from_double(p.den, frac);
    // Newton's step for the angle t of (den, num): t += tan(phi - t) = (num cos t - den sin t) /
    // (den cos t + num sin t). With e = phi - t, the new error is e - tan e, below |e|^3 / 2.
    Fixed t = fixed_from_double(p.guess, frac);
    // Without convergence the bound stays wider than any value, and this level decides nothing.
    std::uint64_t error = ~std::uint64_t{0} >> 2;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const SinCosFixed sc = taylor_sincos(t, 0);
        const Fixed n = sub(mul(num, sc.cos.value), mul(den, sc.sin.value));
        const Fixed d = add(mul(den, sc.cos.value), mul(num, sc.sin.value));
        const Fixed corr = mul(n, reciprocal(d));
        t = add(t, corr);
        // n and d carry 3 times the sine's and cosine's error plus their truncations; the
        // quotient by d >= 0.7 and the reciprocal's few units add at most twice that.
        const std::uint64_t corr_error = 8 * sc.sin.error_units + 16;
        // |e| <= 2 |corr| + corr_error units; done when |e|^3 / 2 stays below a unit.
        const int corr_bit = top_bit(corr);
        const int error_bit = top_bit(fixed_units(corr_error, frac));
        const int e_bit = (corr_bit > error_bit ? corr_bit : error_bit) + 2;
        if (3 * e_bit + 2 <= -64 * frac) {
            error = corr_error + 1;
            break;
        }
    }
    Fixed angle = t;
    if (p.swapped) {
        angle = sub(half_pi_fixed(frac), angle);
    }
    if (p.x_negative) {
        angle = sub(mul_small(half_pi_fixed(frac), 2), angle);
    }
    if (p.y_negative) {
        angle = negate(angle);
    }
    return {angle, error + 4};
}

} // namespace

double slow_sin(double x) {
    return slow_sin_or_cos(x, true);
}

double slow_cos(double x) {
    return slow_sin_or_cos(x, false);
}

double slow_atan2(const AtanProblem& p) {
    double out = 0;
    for (int frac : precision_levels) {
        if (decided(slow_atan2_at(p, frac), out)) {
            return out;
        }
    }
    return out;
}

} // namespace rollvex::cr::detail
