// atan2: NaNs, zeros and infinities first; then the ratio of the smaller to the larger
// magnitude, far below 2^-56 handled exactly, otherwise its arc tangent in double-double, taken
// from pi/2 and pi as the quadrant needs, the rounding test and the slow path behind it.
#include "numerics/atan_eval.h"
#include "numerics/bits.h"
#include "numerics/rounding_test.h"
#include "numerics/slow_path.h"
#include "numerics/tables.h"
#include "numerics/trig.h"

namespace cr {
namespace {

using namespace detail;

static_assert(rounding_factor_2_65 > 1.0 + 0x1p54 * atan_fast_error, "rounding test too weak");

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

} // namespace

double atan2(double y, double x) {
    if (y != y || x != x) {
        return y + x; // NaN
    }
    if (y == 0.0 || x == 0.0 || !is_finite(y) || !is_finite(x)) {
        return special(y, x);
    }
    const bool yn = sign_of(y);
    const bool xn = sign_of(x);
    const double ay = abs_of(y);
    const double ax = abs_of(x);
    const bool swapped = ay > ax;
    const double num = swapped ? ax : ay;
    const double den = swapped ? ay : ax;
    const int shift = exponent_of(den);
    if (exponent_of(num) - shift <= -58) { // num / den < 2^-57
        if (swapped) {
            return with_sign(half_pi.hi, yn); // pi/2 -+ a ratio far below its rounding margin
        }
        if (xn) {
            return with_sign(pi_dd.hi, yn);
        }
        return with_sign(tiny_ratio(num, den), yn);
    }
    // Scaled so that den is in [1, 2) and num >= 2^-59: both exact and normal.
    const double ns = scale(num, -shift);
    const double ds = scale(den, -shift);
    const DoubleDouble theta = atan_reduced(ns, ds);
    DoubleDouble angle = theta;
    if (swapped) {
        angle = dd_add(half_pi, {-angle.hi, -angle.lo});
    }
    if (xn) {
        angle = dd_add(pi_dd, {-angle.hi, -angle.lo});
    }
    angle = {with_sign(angle.hi, yn), with_sign(angle.lo, yn)};
    double out = 0;
    // The subtractions from pi/2 and pi only shrink the relative error (the results exceed
    // pi/4); their own rounding is below 2^-103.
    if (rounding_decided(angle, rounding_factor_2_65, out)) {
        return out;
    }
    return slow_atan2({ns, ds, swapped, xn, yn, theta.hi});
}

} // namespace cr
