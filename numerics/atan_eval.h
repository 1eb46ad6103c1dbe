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
// result is half of atan(1/64) and the roundings of the small terms count twice: about 2^-65.5,
// the terms of the quotient's correction below 2^-70 included (the tests measure at most
// 2^-65.9 there, 2^-66.5 elsewhere).
constexpr double atan_fast_error = 0x1p-64;

// The table point c = i/64 nearest num / den, by the magic-number sum whose low bits then hold
// i; c has 7 significant bits. The sum's last place is 1/64: the quotient (at most 1) rounds to
// the nearest multiple of 1/64, ties to an even multiple, which is c itself, without scaling by
// 64 and back. T is double or a lane group (each lane's i in its bits).
template <typename T> ROLLVEX_LANE_INLINE auto atan_table_point(T num, T den, T& c) {
    constexpr double magic = 0x1.8p52 / atan_table_step_inverse;
    const T shifted = num / den + magic;
    c = shifted - magic;
    return to_bits(shifted) & 127u;
}

// n = num - c den and d = den + c num, the reduced argument's numerator and denominator: n
// normalised, d to 2^-97 with |d.lo| < 2^-43 d.hi.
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
    // d is left unnormalised, |d.lo| <= 2^-53 d0.hi + 2^-44 cn_hi < 2^-43 d.hi: the quotient
    // below divides by d0.hi without waiting for the sum.
    return {two_sum(num - cd_hi, -cd_lo), {d0.hi, d0.lo + cn_lo}};
}

// atan(num/den) = atan c + atan t with t = n / d, |t| <= 2^-7, and a = atan c from the table;
// atan t = t + R(t), R(t) = -t^3/3 + t^5/5 ... an odd polynomial in double (below 2^-14 of t).
//
// q = n.hi / d.hi is within 2^-42.9 of t (d.lo is up to 2^-43 of d.hi), and R is evaluated
// there; t itself is q1 + w, q1 the top 26 bits of q and w = r / d for the residual
// r = n - q1 d, |r| < 2^-24.9 |n|. Both products q1 dh and q1 (d.hi - dh), dh the top 26 bits of
// d.hi, are exact, and n.hi - q1 dh is exact (the two are within 2^-24 of each other); the four
// other roundings of r (2^-53 of it each) and the five of w, with 1 / d taken as
// inv (1 - d.lo inv) to 2^-85, add below 2^-74 of t. Then, with R'(q) = -q^2 / (1 + q^2) and
// t - q = w - (q - q1) (q - q1 exact),
//   R(t) = R(q) - q^2 (t - q) + [q^4 (t - q) ...] + [R'' (t - q)^2 / 2],
// the bracketed terms below 2^-70.9 and 2^-92 of t: atan t = q1 + w (1 - q^2) + R(q) +
// q^2 (q - q1), the last term rounded at 2^-53 of 2^-38 of t. Together below 2^-70 of t,
// beside the roundings of R and of the final sums (2^-53 each of terms up to 2^-14 of the
// result).
template <typename T>
ROLLVEX_LANE_INLINE DoubleDoubleOf<T> atan_from_parts(const QuotientParts<T>& p,
                                                      DoubleDoubleOf<T> a) {
    const DoubleDoubleOf<T>& n = p.n;
    const DoubleDoubleOf<T>& d = p.d;
    // Both divisions at once, and d.hi's cut while they run.
    const T inv = 1.0 / d.hi;
    const T q = n.hi / d.hi;
    constexpr std::uint64_t low_27_bits = (std::uint64_t{1} << 27) - 1;
    const T dh = from_bits(to_bits(d.hi) & ~low_27_bits);
    const T q1 = from_bits(to_bits(q) & ~low_27_bits);
    const T residual = (((n.hi - q1 * dh) - q1 * (d.hi - dh)) + n.lo) - q1 * d.lo;
    const T t2 = q * q;
    const T t4 = t2 * t2;
    // Truncation after t^9 is below 2^-73 of t for |t| <= 2^-7; in halves (Estrin) for a
    // shorter chain of dependent operations.
    const T rest = (q * t2) * ((-1.0 / 3 + t2 * (1.0 / 5)) + t4 * (-1.0 / 7 + t2 * (1.0 / 9)));
    const T w = residual * (inv * ((1.0 - t2) - d.lo * inv));
    // |t| <= 2^-7 stays below atan(1/64), or a is 0: the short sum is exact.
    const DoubleDoubleOf<T> s = fast_two_sum(a.hi, q1);
    return fast_two_sum(s.hi, (s.lo + a.lo) + (w + (rest + t2 * (q - q1))));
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
