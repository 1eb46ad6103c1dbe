// atan(num / den) for 0 < num <= den (both in [2^-460, 2^410], or scaled there) as a
// double-double, relative error below atan_fast_error.
#pragma once

#include <cstdint>

#include "numerics/bits.h"
#include "numerics/double_double.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {

// The largest error is at the first table point with the quotient near 1/128, where the
// result is half of atan(1/64) and the roundings of the small terms count twice: about 2^-65.5
// (the tests measure at most 2^-65.9 there, 2^-66.5 elsewhere).
constexpr double atan_fast_error = 0x1p-64;

// atan(num/den) = atan c + atan t with c = i/64 the table point nearest the quotient and
// t = (num - c den) / (den + c num), |t| <= 2^-7; atan t - t as an odd polynomial in double
// (below 2^-15 of t).
inline DoubleDouble atan_reduced(double num, double den) {
    // i = round(64 num / den) by the magic-number sum, whose low bits then hold i.
    const double shifted = num / den * atan_table_step_inverse + 0x1.8p52;
    const int i = static_cast<int>(to_bits(shifted) & 127);
    const double c = (shifted - 0x1.8p52) * (1.0 / atan_table_step_inverse); // 7 significant bits
    // c times a double of at most 46 significant bits (single-precision values among them) is
    // exact: the split products are only needed for longer ones.
    constexpr std::uint64_t low_seven_bits = 0x7f;
    DoubleDouble n{0, 0};
    DoubleDouble d{0, 0};
    if (((to_bits(num) | to_bits(den)) & low_seven_bits) == 0) {
        n = {num - c * den, 0.0}; // exact: the product is, and so is the difference
        d = fast_two_sum(den, c * num);
    } else {
        // Longer ones are cut in two: the top 45 significant bits (the low eight cleared) and
        // the rest, at most eight bits; c times either part is exact, so c den = cd_hi + cd_lo
        // exactly, with |cd_lo| below 2^-44 of cd_hi. No split products are needed.
        constexpr std::uint64_t low_eight_bits = 0xff;
        const double den_top = from_bits(to_bits(den) & ~low_eight_bits);
        const double num_top = from_bits(to_bits(num) & ~low_eight_bits);
        const double cd_hi = c * den_top;
        const double cd_lo = c * (den - den_top);
        const double cn_hi = c * num_top;
        const double cn_lo = c * (num - num_top);
        // num - cd_hi is exact (the two are within a factor of two, or c is 0), and the sum
        // with -cd_lo, which may be the larger, is exact too: n = num - c den exactly.
        n = two_sum(num - cd_hi, -cd_lo);
        // den >= c num; the low parts' sum rounds at 2^-97 of den or less.
        const DoubleDouble d0 = fast_two_sum(den, cn_hi);
        d = fast_two_sum(d0.hi, d0.lo + cn_lo);
    }
    // t = n / d: the quotient, then its residual times the reciprocal, both divisions at once.
    const double inv = 1.0 / d.hi;
    const double q = n.hi / d.hi;
    const DoubleDouble qd = two_prod(q, d.hi);
    const double residual = (((n.hi - qd.hi) - qd.lo) + n.lo) - q * d.lo;
    // Left unnormalised: q is the quotient's nearest double to within the low parts, and the
    // polynomial and the sum below can start from q while the residual is formed.
    const DoubleDouble t = {q, residual * inv};
    const double t2 = t.hi * t.hi;
    const double t4 = t2 * t2;
    // Truncation after t^9 is below 2^-73 of t for |t| <= 2^-7; in halves (Estrin) for a
    // shorter chain of dependent operations.
    const double rest =
        (t.hi * t2) * ((-1.0 / 3 + t2 * (1.0 / 5)) + t4 * (-1.0 / 7 + t2 * (1.0 / 9)));
    const DoubleDouble& a = atan_table[i];
    // |t| <= 2^-7 stays below atan(1/64), or a is 0: the short sum is exact.
    const DoubleDouble s = fast_two_sum(a.hi, t.hi);
    return fast_two_sum(s.hi, (s.lo + a.lo) + (t.lo + rest));
}

} // namespace rollvex::cr::detail
