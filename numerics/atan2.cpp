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

// The angle is sign (base + turn * theta), theta = atan(num / den) in [0, pi/4]: the base is 0,
// pi/2 or pi and the turn +-1 as the quadrant needs (pi/2 - theta when swapped, pi - theta for
// x < 0, pi/2 + theta for both), and the sign is y's, folded into both. Indexed by
// swapped + 2 x_negative + 4 y_negative; the pairs are tables.cpp's half_pi and pi_dd.
struct AngleBase {
    double hi;
    double lo;
    double turn;
};
constexpr double half_pi_hi = 0x1.921fb54442d18p+0;
constexpr double half_pi_lo = 0x1.1a62633145c07p-54;
constexpr AngleBase angle_bases[8] = {
    {0.0, 0.0, 1.0},
    {half_pi_hi, half_pi_lo, -1.0},
    {2 * half_pi_hi, 2 * half_pi_lo, -1.0},
    {half_pi_hi, half_pi_lo, 1.0},
    {-0.0, -0.0, -1.0},
    {-half_pi_hi, -half_pi_lo, 1.0},
    {-2 * half_pi_hi, -2 * half_pi_lo, 1.0},
    {-half_pi_hi, -half_pi_lo, -1.0},
};

// base + turn theta, renormalised. The first sum is exact (|theta| < pi/2 <= |base|, or the base
// is 0); the low parts' sum rounds at 2^-53 of 2^-53 (|base| + |theta|) and the next at 2^-53 of
// two ulps of the result, together below 2^-103 of it since the result is at least half the
// base (at least pi/4 where the base is not 0). With a zero base every step is exact: the angle
// is +-theta. theta's own relative error does not grow in the sum, as |theta| <= |result|.
inline DoubleDouble angle_of(DoubleDouble theta, const AngleBase& b) {
    const DoubleDouble s = fast_two_sum(b.hi, b.turn * theta.hi);
    return fast_two_sum(s.hi, s.lo + (b.lo + b.turn * theta.lo));
}

// The pairs the fast stage takes as they are: den's biased exponent within 2^+-400, where the
// double-double steps need no scaling (no product overflows, no low part falls below the normal
// range), and num / den above 2^-58. That leaves out every zero, infinity, NaN and subnormal:
// the larger bit pattern (den) is finite and normal, the smaller (num) within 2^58 of it.
struct Ordered {
    std::uint64_t num_bits;
    std::uint64_t den_bits;
    unsigned base; // the index into angle_bases
    bool plain;    // in the fast stage's range
};
inline Ordered ordered(double y, double x) {
    const std::uint64_t by = to_bits(y) & ~sign_mask;
    const std::uint64_t bx = to_bits(x) & ~sign_mask;
    const bool swapped = by > bx; // the bit patterns of positive doubles order as their values
    Ordered o;
    o.num_bits = swapped ? bx : by;
    o.den_bits = swapped ? by : bx;
    o.base = static_cast<unsigned>(swapped) | static_cast<unsigned>(to_bits(x) >> 63) << 1 |
             static_cast<unsigned>(to_bits(y) >> 63) << 2;
    constexpr std::uint64_t scale_free_low = exponent_bias - 400;
    constexpr std::uint64_t scale_free_span = 800;
    constexpr std::uint64_t widest_exponent_gap = 57;
    const std::uint64_t en = o.num_bits >> 52;
    const std::uint64_t ed = o.den_bits >> 52;
    o.plain = (ed - scale_free_low <= scale_free_span) & (ed - en <= widest_exponent_gap);
    return o;
}

// The fast stage for a plain pair: true when its rounding test decides, with the result in out.
inline bool fast_stage(const Ordered& o, double& out) {
    const DoubleDouble theta = atan_reduced(from_bits(o.num_bits), from_bits(o.den_bits));
    if ((o.base & 3) == 0) { // x > 0 and |y| <= |x|, as on every drive forwards: +-theta
        const bool decided = rounding_decided(theta, out);
        out = with_sign(out, o.base != 0);
        return decided;
    }
    return rounding_decided(angle_of(theta, angle_bases[o.base]), out);
}

// atan2's stages: the fast path, the accurate one, and the slow path's problem when neither
// decides.
struct Atan2Decided {
    double value = 0;
    Path path = Path::fast;
    AtanProblem slow{};
};

// Every pair that is not plain: the special cases and the exponent extremes.
Atan2Decided decide_unusual(double y, double x, const Ordered& o) {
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
    const bool swapped = (o.base & 1) != 0;
    const double num = from_bits(o.num_bits);
    const double den = from_bits(o.den_bits);
    // Biased exponents; subnormals are normalised first.
    int en = static_cast<int>(o.num_bits >> 52);
    int ed = static_cast<int>(o.den_bits >> 52);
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
    // den beyond 2^+-400: both scaled by the same power of two, exactly.
    const int shift = ed - exponent_bias;
    const double ns = scale(num, -shift);
    const double ds = scale(den, -shift);
    const AngleBase& base = angle_bases[o.base];
    if (rounding_decided(angle_of(atan_reduced(ns, ds), base), d.value)) {
        return d;
    }
    d.path = Path::accurate;
    const DoubleDouble fine = atan_accurate(ns, ds);
    if (rounding_decided(angle_of(fine, base), d.value, rounding_factor_2_90)) {
        return d;
    }
    d.path = Path::slow;
    d.slow = {ns, ds, swapped, xn, yn, fine.hi};
    return d;
}

// The stages after a plain pair's fast one left it undecided.
Atan2Decided decide_plain_later(double y, double x, const Ordered& o) {
    Atan2Decided d;
    d.path = Path::accurate;
    const double num = from_bits(o.num_bits);
    const double den = from_bits(o.den_bits);
    const DoubleDouble fine = atan_accurate(num, den);
    if (rounding_decided(angle_of(fine, angle_bases[o.base]), d.value, rounding_factor_2_90)) {
        return d;
    }
    // The slow path wants den in [1, 2): exact scaling, both stay normal (num >= 2^-58 after).
    const int shift = static_cast<int>(o.den_bits >> 52) - exponent_bias;
    d.path = Path::slow;
    d.slow = {scale(num, -shift), scale(den, -shift), (o.base & 1) != 0,
              sign_of(x),         sign_of(y),         fine.hi};
    return d;
}

Atan2Decided decide(double y, double x) {
    const Ordered o = ordered(y, x);
    if (!o.plain) {
        return decide_unusual(y, x, o);
    }
    Atan2Decided d;
    if (fast_stage(o, d.value)) {
        return d;
    }
    return decide_plain_later(y, x, o);
}

// Out of line, so that atan2's own code is the fast stage alone.
[[gnu::noinline]] double atan2_after_fast(double y, double x) {
    const Ordered o = ordered(y, x);
    const Atan2Decided d = o.plain ? decide_plain_later(y, x, o) : decide_unusual(y, x, o);
    return d.path == Path::slow ? slow_atan2(d.slow) : d.value;
}

} // namespace

double atan2(double y, double x) {
    const Ordered o = ordered(y, x);
    double out = 0;
    if (o.plain) {
        if (fast_stage(o, out)) {
            return out;
        }
    } else if ((to_bits(y) & ~sign_mask) == 0 &&
               (to_bits(x) & ~sign_mask) - 1 < exponent_mask - 1) {
        // y = +-0 beside a finite non-zero x, as on every straight drive: 0 or pi, y's sign.
        return with_sign(sign_of(x) ? pi_dd.hi : 0.0, sign_of(y));
    }
    return atan2_after_fast(y, x);
}

Path detail::atan2_path(double y, double x) {
    return decide(y, x).path;
}

} // namespace rollvex::cr
