// sin and cos of x = k pi/256 + r from the reduction, as double-doubles with relative error
// below sincos_fast_error.
#pragma once

#include "numerics/lanes.h"

#include "numerics/double_double.h"
#include "numerics/reduce.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {

// The largest error is at the first table point with t near -pi/512, where the result is half
// of S: the small terms sum to 2^-14.8 of the result there and their roundings (2^-53 each of
// that) add up to about 2^-65.3. The tests measure at most 2^-65.5 there, 2^-67 elsewhere.
constexpr double sincos_fast_error = 0x1p-64;

// At a multiple of pi/2 (m = 0, where S = 0 and C = 1) with |t| below this, every rounded term
// is of the order t^3/6 or t^2/2 (roundings 2^-53 of those), the table's low parts are zero and
// r is exact or within 2^-100: the error stays below 2^-92 of the result, and the rounding test
// of the accurate stage's bound applies to the fast result. This decides the steering angles
// a press and its opposite leave near 0 (about 2^-22) without the accurate stage.
constexpr double near_quadrant_start = 0x1p-20;
inline bool within_finer_bound(const Reduced& red) {
    return (red.k & 127) == 0 && abs_of(red.r.hi) < near_quadrant_start;
}

// |x| below these: sin x = x (1 - x^2/6 ...) with x^2/6 < 2^-54 rounds to x, and
// cos x = 1 - x^2/2 with x^2/2 < 2^-55 rounds to 1.
constexpr double sin_is_x_below = 0x1p-26;
constexpr double cos_is_one_below = 0x1p-27;

template <typename T> struct SinCosOf {
    DoubleDoubleOf<T> sin;
    DoubleDoubleOf<T> cos;
};
using SinCosDD = SinCosOf<double>;

// sin and cos of x from those of the table point's angle a + t: swapped back where the angle
// was taken from the next quadrant's start, then turned by the quadrant q.
inline SinCosDD in_quadrant(DoubleDouble sin_v, DoubleDouble cos_v, bool complement, int quadrant) {
    if (complement) {
        const DoubleDouble swap = sin_v;
        sin_v = cos_v;
        cos_v = swap;
    }
    switch (quadrant) {
    case 0:
        return {sin_v, cos_v};
    case 1:
        return {cos_v, negated(sin_v)};
    case 2:
        return {negated(sin_v), negated(cos_v)};
    default:
        return {negated(cos_v), sin_v};
    }
}

// sin(a + t) and cos(a + t) from S = sin a and C = cos a (each as hi + lo), a = m pi/256 with
// 0 <= m <= 64, and t = th + tl, |t| <= pi/512 (a little more at worst):
//   sin(a + t) = S cos t + C sin t,  cos(a + t) = C cos t - S sin t,
// with cos t - 1 and sin t - t as short Taylor polynomials in double (below 2^-15.7 and 2^-24.6
// of the result for |t| <= pi/512) and the leading products exact. T is double or a lane group:
// one evaluation, one error bound for both.
template <typename T>
ROLLVEX_LANE_INLINE SinCosOf<T> sincos_near_table_point(T s_hi, T s_lo, T c_hi, T c_lo, T th,
                                                        T tl) {
    const T t2 = th * th;
    // Truncation of either series below 2^-74 of the result for |t| <= pi/512.
    const T t4 = t2 * t2;
    const T sin_rest = (th * t2) * ((-1.0 / 6 + t2 * (1.0 / 120)) - t4 * (1.0 / 5040));
    // sin(th + tl) = sin th + tl (1 - th^2/2) and cos(th + tl) = cos th - th tl, to terms
    // below 2^-75 of the result for |tl| <= 2^-54 + 2^-53 |th|.
    const T tl_turned = tl - (t2 * 0.5) * tl;
    const T cos_rest = (t2 * (-0.5 + t2 * (1.0 / 24)) - (t4 * t2) * (1.0 / 720)) - th * tl;

    // sin(a + t) = S + C th + [S (cos t - 1) + C (tl_turned + sin_rest) + S_lo + C_lo th]
    const DoubleDoubleOf<T> ct = two_prod(c_hi, th);
    // |C th| <= pi/512 stays below S = sin(pi/256) from the first step on, and S = 0 at the
    // first: the short sum is exact. Likewise |S th| below C >= cos(pi/4) for the cosine.
    const DoubleDoubleOf<T> s1 = fast_two_sum(s_hi, ct.hi);
    // Summed as a tree: the rounding errors are the same, the chain of dependent sums shorter.
    const T sin_lo =
        ((s1.lo + ct.lo) + (s_lo + c_lo * th)) + (s_hi * cos_rest + c_hi * (tl_turned + sin_rest));
    // cos(a + t) = C - S th + [C (cos t - 1) - S (tl_turned + sin_rest) + C_lo - S_lo th]
    const DoubleDoubleOf<T> st = two_prod(s_hi, th);
    const DoubleDoubleOf<T> c1 = fast_two_sum(c_hi, -st.hi);
    const T cos_lo =
        ((c1.lo - st.lo) + (c_lo - s_lo * th)) + (c_hi * cos_rest - s_hi * (tl_turned + sin_rest));
    return {fast_two_sum(s1.hi, sin_lo), fast_two_sum(c1.hi, cos_lo)};
}

// With k = 128 q + m: x = q pi/2 + a + r, a = m pi/256. For m > 64 the angle is taken from
// the next quadrant's start, a' = (128 - m) pi/256 and r' = -r, so that the table point a is
// in [0, pi/4] and neither result is much smaller than the terms that form it.
inline SinCosDD sincos_reduced(const Reduced& red) {
    int m = red.k & 127;
    int quadrant = red.k >> 7;
    double th = red.r.hi;
    double tl = red.r.lo;
    // sin(a + t) = cos(a' - t) and cos(a + t) = sin(a' - t), a' = pi/2 - a.
    const bool complement = m > 64;
    if (complement) {
        m = 128 - m;
        th = -th;
        tl = -tl;
    }
    const SinCosEntry& e = sincos_table[m];
    const SinCosDD v = sincos_near_table_point(e.sin_hi, e.sin_lo, e.cos_hi, e.cos_lo, th, tl);
    return in_quadrant(v.sin, v.cos, complement, quadrant);
}

} // namespace rollvex::cr::detail
