// atan2: NaNs, zeros and infinities first; then the ratio of the smaller to the larger
// magnitude, far below 2^-56 handled exactly, otherwise its arc tangent in double-double, taken
// from pi/2 and pi as the quadrant needs, the rounding test and the slow path behind it.
#include "numerics/accurate_eval.h"
#include "numerics/atan_eval.h"
#include "numerics/bits.h"
#include "numerics/paths.h"
#include "numerics/rounding_test.h"
#include "numerics/slow_path.h"
#include "numerics/tables.h"
#include "numerics/trig.h"

namespace rollvex::cr {
namespace {

using namespace detail;

static_assert(rounding_factor_2_64 > 1.0 + 0x1p54 * atan_fast_error, "rounding test too weak");
static_assert(rounding_factor_2_90 > 1.0 + 0x1p54 * accurate_error, "rounding test too weak");

double with_sign(double v, bool negative) {
    return negative ? -v : v;
}

// The zero and infinite cases, with the angles the C library's atan2 gives them.
double special(double y, double x) {
    const bool yn = sign_of(y);
    const bool xn = sign_of(x);
    if (!is_finite(y) && !is_finite(x)) { // both infinite
        return with_sign(xn ? three_quarter_pi.hi : quarter_pi.hi, yn);
    }
    if (!is_finite(y) || x == 0.0) {
        if (y == 0.0) { // (+-0, +-0)
            return with_sign(xn ? pi_dd.hi : 0.0, yn);
        }
        return with_sign(half_pi.hi, yn);
    }
    // y == 0 (x finite non-zero or infinite) or x infinite (y finite)
    return with_sign(xn ? pi_dd.hi : 0.0, yn);
}

// The nearest double to q = num / den, ties away from the larger neighbour, for q < 2^-56 and
// no sign: atan q = q - q^3/3 ... lies just below q and closer to it than any point where the
// rounding changes, except when q is itself such a point, a midpoint between two subnormals.
double tiny_ratio(double num, double den) {
    const double q = num / den; // correctly rounded by IEEE division, subnormals included
    constexpr double smallest_normal = 0x1p-1022;
    if (q > smallest_normal) {
        return q; // a normal quotient of two doubles is never a midpoint
    }
    // q * 2^1075 = (mn / md) 2^s is an odd integer exactly when md's odd part divides mn's and
    // the powers of two cancel.
    const IntegerForm n = integer_form(num);
    const IntegerForm d = integer_form(den);
    const int s = n.e - d.e + 1075;
    std::uint64_t on = n.m, od = d.m;
    int tn = 0, td = 0;
    while ((on & 1) == 0) {
        on >>= 1;
        ++tn;
    }
    while ((od & 1) == 0) {
        od >>= 1;
        ++td;
    }
    if (on % od == 0 && tn + s == td) {
        const std::uint64_t k = on / od; // q = k / 2 units of 2^-1074, k odd
        return from_bits((k - 1) / 2);
    }
    return q;
}

// atan2's stages after the special cases: the fast path, the accurate one, and the slow path's
// problem when neither decides.
struct Atan2Decided {
    double value = 0;
    Path path = Path::fast;
    AtanProblem slow{};
};

// pi/2 - theta when swapped, then pi - that when x < 0, negated when y < 0. The subtractions
// from pi/2 and pi only shrink the relative error (the results exceed pi/4); their own
// rounding is below 2^-103.
DoubleDouble angle_of(DoubleDouble theta, bool swapped, bool xn, bool yn) {
    DoubleDouble angle = theta;
    if (swapped) {
        angle = dd_add(half_pi, negated(angle));
    }
    if (xn) {
        angle = dd_add(pi_dd, negated(angle));
    }
    return {with_sign(angle.hi, yn), with_sign(angle.lo, yn)};
}

Atan2Decided decide(double y, double x) {
    Atan2Decided d;
    const std::uint64_t by = to_bits(y) & ~sign_mask;
    const std::uint64_t bx = to_bits(x) & ~sign_mask;
    // One comparison each for zero (b - 1 wraps around), infinity and NaN.
    if (by - 1 >= exponent_mask - 1 || bx - 1 >= exponent_mask - 1) {
        d.value = y != y || x != x ? y + x : special(y, x); // NaN, or a special angle
        return d;
    }
    const bool yn = sign_of(y);
    const bool xn = sign_of(x);
    const bool swapped = by > bx; // the bit patterns of positive doubles order as their values
    const double num = from_bits(swapped ? bx : by);
    const double den = from_bits(swapped ? by : bx);
    // Biased exponents; subnormals are normalised first.
    int en = static_cast<int>((swapped ? bx : by) >> 52);
    int ed = static_cast<int>((swapped ? by : bx) >> 52);
    if (en == 0 || ed == 0) {
        en = exponent_of(num) + exponent_bias;
        ed = exponent_of(den) + exponent_bias;
    }
    if (en - ed <= -58) { // num / den < 2^-57
        if (swapped) {
            d.value = with_sign(half_pi.hi, yn); // pi/2 -+ a ratio far below its rounding margin
        } else {
            d.value = with_sign(xn ? pi_dd.hi : tiny_ratio(num, den), yn);
        }
        return d;
    }
    // The double-double steps need no scaling while den is within 2^+-400 (num is then above
    // 2^-458): no product overflows and no low part falls below the normal range.
    constexpr int scale_free_low = exponent_bias - 400;
    constexpr int scale_free_high = exponent_bias + 400;
    const int shift = ed - exponent_bias;
    const bool scale_free = ed >= scale_free_low && ed <= scale_free_high;
    const double ns = scale_free ? num : scale(num, -shift);
    const double ds = scale_free ? den : scale(den, -shift);
    const DoubleDouble theta = atan_reduced(ns, ds);
    if (rounding_decided(angle_of(theta, swapped, xn, yn), d.value)) {
        return d;
    }
    d.path = Path::accurate;
    const DoubleDouble fine = atan_accurate(ns, ds);
    if (rounding_decided(angle_of(fine, swapped, xn, yn), d.value, rounding_factor_2_90)) {
        return d;
    }
    // The slow path wants den in [1, 2): exact scaling, both stay normal (num >= 2^-58 after).
    d.path = Path::slow;
    d.slow = {scale(num, -shift), scale(den, -shift), swapped, xn, yn, fine.hi};
    return d;
}

} // namespace

double atan2(double y, double x) {
    const Atan2Decided d = decide(y, x);
    return d.path == Path::slow ? slow_atan2(d.slow) : d.value;
}

Path detail::atan2_path(double y, double x) {
    return decide(y, x).path;
}

} // namespace rollvex::cr
