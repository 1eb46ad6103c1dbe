// The second stage's series and table sums in double-double: sin t and cos t - 1 to t^11 and
// t^10 for |t| <= pi/512, atan t to t^15 for |t| <= 2^-7, each truncated below 2^-116 of the
// result; terms below 2^-55 of it in plain double.
#include "numerics/accurate_eval.h"

#include <cstdint>

#include "numerics/bits.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {
namespace {

// Reciprocals as double-doubles (hi the nearest double, lo the nearest to the rest).
constexpr DoubleDouble sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr DoubleDouble one_120th = {0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr DoubleDouble one_24th = {0x1.5555555555555p-5, 0x1.5555555555555p-59};
constexpr DoubleDouble third = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
constexpr DoubleDouble fifth = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
constexpr DoubleDouble seventh = {0x1.2492492492492p-3, 0x1.2492492492492p-57};

DoubleDouble plus(DoubleDouble a, double b) {
    return dd_add(a, {b, 0.0});
}

} // namespace

SinCosDD sincos_accurate(const Reduced& red) {
    // The same table point and quadrant as the fast evaluation.
    int m = red.k & 127;
    const int quadrant = red.k >> 7;
    DoubleDouble t = red.r;
    const bool complement = m > 64;
    if (complement) {
        m = 128 - m;
        t = negated(t);
    }
    const SinCosEntry& e = sincos_table[m];
    const DoubleDouble sa = {e.sin_hi, e.sin_lo};
    const DoubleDouble ca = {e.cos_hi, e.cos_lo};
    const DoubleDouble z = dd_mul(t, t); // below 2^-14.7
    const double zh = z.hi;
    // sin t = t (1 + z ps), ps = -1/6 + z/120 - z^2/5040 + z^3/362880 - z^4/39916800.
    const double ps_tail = -1.0 / 5040 + zh * (1.0 / 362880 - zh * (1.0 / 39916800));
    const DoubleDouble ps = dd_add(negated(sixth), dd_mul(z, plus(one_120th, zh * ps_tail)));
    const DoubleDouble sin_t = dd_add(t, dd_mul(t, dd_mul(z, ps)));
    // cos t - 1 = z pc, pc = -1/2 + z/24 - z^2/720 + z^3/40320 - z^4/3628800.
    const double pc_tail = -1.0 / 720 + zh * (1.0 / 40320 - zh * (1.0 / 3628800));
    const DoubleDouble pc = dd_add({-0.5, 0.0}, dd_mul(z, plus(one_24th, zh * pc_tail)));
    const DoubleDouble cos_t_minus_1 = dd_mul(z, pc);
    // sin(a + t) = S + S (cos t - 1) + C sin t, cos(a + t) = C + C (cos t - 1) - S sin t.
    const DoubleDouble sin_v = dd_add(dd_add(sa, dd_mul(sa, cos_t_minus_1)), dd_mul(ca, sin_t));
    const DoubleDouble cos_v =
        dd_add(dd_add(ca, dd_mul(ca, cos_t_minus_1)), negated(dd_mul(sa, sin_t)));
    return in_quadrant(sin_v, cos_v, complement, quadrant);
}

DoubleDouble atan_accurate(double num, double den) {
    // The table point c = i/64 nearest the quotient, as in atan_reduced.
    const double shifted = num / den * atan_table_step_inverse + round_magic;
    const int i = static_cast<int>(to_bits(shifted) & 127);
    const double c = (shifted - round_magic) * (1.0 / atan_table_step_inverse);
    // t = (num - c den) / (den + c num): the numerator exact, the denominator to 2^-105.
    const DoubleDouble cd = two_prod(c, den);
    const DoubleDouble cn = two_prod(c, num);
    const DoubleDouble n = fast_two_sum(num - cd.hi, -cd.lo);
    const DoubleDouble d0 = fast_two_sum(den, cn.hi);
    const DoubleDouble d = fast_two_sum(d0.hi, d0.lo + cn.lo);
    const DoubleDouble t = dd_div(n, d);
    const DoubleDouble z = dd_mul(t, t); // below 2^-14
    const double zh = z.hi;
    // atan t = t (1 + z p), p = -1/3 + z/5 - z^2/7 + z^3/9 - z^4/11 + z^5/13 - z^6/15.
    const double tail = 1.0 / 9 + zh * (-1.0 / 11 + zh * (1.0 / 13 - zh * (1.0 / 15)));
    const DoubleDouble p7 = plus(negated(seventh), zh * tail);
    const DoubleDouble p5 = dd_add(fifth, dd_mul(z, p7));
    const DoubleDouble p = dd_add(negated(third), dd_mul(z, p5));
    const DoubleDouble atan_t = dd_add(t, dd_mul(t, dd_mul(z, p)));
    return dd_add(atan_table[i], atan_t);
}

} // namespace rollvex::cr::detail
