// atan(num / den) for 0 < num <= den (both in [2^-460, 2^410], or scaled there) as a
// double-double, relative error below atan_fast_error.
#pragma once

#include "numerics/lanes.h"

#include <cstdint>

#include "numerics/bits.h"
#include "numerics/double_double.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {

// The largest error is at the first table point with the quotient near 1/128, where the
// result is half of atan(1/64) and the roundings of the small terms count twice: about 2^-65.5
// (the tests measure at most 2^-65.9 there, 2^-66.5 elsewhere).
constexpr double atan_fast_error = 0x1p-64;

// The table point c = i/64 nearest num / den, by the magic-number sum whose low bits then hold
// i; c has 7 significant bits. T is double or a lane group (each lane's i in its bits).
template <typename T> ROLLVEX_LANE_INLINE auto atan_table_point(T num, T den, T& c) {
    constexpr double magic = 0x1.8p52;
    constexpr double steps = atan_table_step_inverse;
    const T shifted = num / den * steps + magic;
    c = (shifted - magic) * (1.0 / steps);
    return to_bits(shifted) & 127u;
}

// n = num - c den and d = den + c num, the reduced argument's numerator and denominator.
template <typename T> struct QuotientParts {
    DoubleDoubleOf<T> n;
    DoubleDoubleOf<T> d;
};

// For any num and den: each is cut in two, the top 45 significant bits (the low eight cleared)
// and the rest, at most eight bits; c times either part is exact, so c den = cd_hi + cd_lo
// exactly, with |cd_lo| below 2^-44 of cd_hi. No split products are needed.
template <typename T> ROLLVEX_LANE_INLINE QuotientParts<T> cut_quotient(T num, T den, T c) {
    constexpr std::uint64_t low_eight_bits = 0xff;
    const T den_top = from_bits(to_bits(den) & ~low_eight_bits);
    const T num_top = from_bits(to_bits(num) & ~low_eight_bits);
    const T cd_hi = c * den_top;
    const T cd_lo = c * (den - den_top);
    const T cn_hi = c * num_top;
    const T cn_lo = c * (num - num_top);
    // num - cd_hi is exact (the two are within a factor of two, or c is 0), and the sum with
    // -cd_lo, which may be the larger, is exact too: n = num - c den exactly. den >= c num; the
    // low parts' sum rounds at 2^-97 of den or less.
    const DoubleDoubleOf<T> d0 = fast_two_sum(den, cn_hi);
    return {two_sum(num - cd_hi, -cd_lo), fast_two_sum(d0.hi, d0.lo + cn_lo)};
}

// atan(num/den) = atan c + atan t with t = n / d, |t| <= 2^-7, and a = atan c from the table;
// atan t - t as an odd polynomial in double (below 2^-15 of t).
template <typename T>
ROLLVEX_LANE_INLINE DoubleDoubleOf<T> atan_from_parts(const QuotientParts<T>& p,
                                                      DoubleDoubleOf<T> a) {
    const DoubleDoubleOf<T>& n = p.n;
    const DoubleDoubleOf<T>& d = p.d;
    // t = n / d: the quotient, then its residual times the reciprocal, both divisions at once.
    const T inv = 1.0 / d.hi;
    const T q = n.hi / d.hi;
    const DoubleDoubleOf<T> qd = two_prod(q, d.hi);
    const T residual = (((n.hi - qd.hi) - qd.lo) + n.lo) - q * d.lo;
    // Left unnormalised: q is the quotient's nearest double to within the low parts, and the
    // polynomial and the sum below can start from q while the residual is formed.
    const DoubleDoubleOf<T> t = {q, residual * inv};
    const T t2 = t.hi * t.hi;
    const T t4 = t2 * t2;
    // Truncation after t^9 is below 2^-73 of t for |t| <= 2^-7; in halves (Estrin) for a
    // shorter chain of dependent operations.
    const T rest = (t.hi * t2) * ((-1.0 / 3 + t2 * (1.0 / 5)) + t4 * (-1.0 / 7 + t2 * (1.0 / 9)));
    // |t| <= 2^-7 stays below atan(1/64), or a is 0: the short sum is exact.
    const DoubleDoubleOf<T> s = fast_two_sum(a.hi, t.hi);
    return fast_two_sum(s.hi, (s.lo + a.lo) + (t.lo + rest));
}

// atan(num / den) for one pair.
inline DoubleDouble atan_reduced(double num, double den) {
    double c = 0;
    const auto i = static_cast<int>(atan_table_point(num, den, c));
    // c times a double of at most 46 significant bits (single-precision values among them) is
    // exact: the cut is only needed for longer ones.
    constexpr std::uint64_t low_seven_bits = 0x7f;
    QuotientParts<double> parts{};
    if (((to_bits(num) | to_bits(den)) & low_seven_bits) == 0) {
        parts.n = {num - c * den, 0.0}; // exact: the product is, and so is the difference
        parts.d = fast_two_sum(den, c * num);
    } else {
        parts = cut_quotient(num, den, c);
    }
    return atan_from_parts(parts, atan_table[i]);
}

} // namespace rollvex::cr::detail
