// Whether an approximation hi + lo, within err * |hi| of the exact value, decides the double
// nearest that value. With e = 1 + 2^54 err (and a margin): if hi + lo * e still rounds to hi,
// then |lo| <= h / e for the half-ulp h on lo's side of hi, and |lo| + err |hi| < h since
// |hi| <= 2^54 h; the exact value then lies strictly inside hi's rounding interval.
#pragma once

#include "numerics/double_double.h"

namespace rollvex::cr::detail {

// The factor for a relative error bound 2^-64: 1 + 2^-10, plus 2^-18 for the rounding of
// lo * e and a tie in the sum.
constexpr double rounding_factor_2_64 = 1.0 + 0x1p-10 + 0x1p-18;

// For normal hi with |lo| <= ulp(hi)/2 (as fast_two_sum leaves them) and a relative error
// bound 2^-64. On true, out = hi.
inline bool rounding_decided(DoubleDouble v, double& out) {
    if (v.hi == v.hi + v.lo * rounding_factor_2_64) {
        out = v.hi;
        return true;
    }
    return false;
}

} // namespace rollvex::cr::detail
