// atan(num/den) = atan c + atan t with c = i/64 the table point nearest the quotient and
// t = (num - c den) / (den + c num), |t| <= 2^-7; atan t - t as an odd polynomial in double
// (below 2^-15 of t).
#include "numerics/atan_eval.h"

#include "numerics/tables.h"

namespace cr::detail {

DoubleDouble atan_reduced(double num, double den) {
    const int i = static_cast<int>(num / den * atan_table_step_inverse + 0.5);
    const double c = static_cast<double>(i) / atan_table_step_inverse; // 7 bits: products exact
    const DoubleDouble cd = two_prod(c, den);
    const DoubleDouble cn = two_prod(c, num);
    // num - cd.hi is exact (the two are within a factor of two, or c is 0) and, when not zero,
    // at least the size of cd.lo.
    const DoubleDouble n = fast_two_sum(num - cd.hi, -cd.lo);
    const DoubleDouble d0 = fast_two_sum(den, cn.hi);
    const DoubleDouble d = fast_two_sum(d0.hi, d0.lo + cn.lo);
    // t = n / d: the quotient, then its residual times the reciprocal, both divisions at once.
    const double inv = 1.0 / d.hi;
    const double q = n.hi / d.hi;
    const DoubleDouble qd = two_prod(q, d.hi);
    const double residual = (((n.hi - qd.hi) - qd.lo) + n.lo) - q * d.lo;
    const DoubleDouble t = fast_two_sum(q, residual * inv);
    const double t2 = t.hi * t.hi;
    // Truncation after t^9 is below 2^-73 of t for |t| <= 2^-7.
    const double rest = t.hi * t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7 + t2 * (1.0 / 9))));
    const DoubleDouble& a = atan_table[i];
    const DoubleDouble s = two_sum(a.hi, t.hi);
    return fast_two_sum(s.hi, (s.lo + a.lo) + (t.lo + rest));
}

} // namespace cr::detail
