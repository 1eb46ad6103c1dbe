// Whether an approximation hi + lo, within err * |hi| of the exact value, decides the double
// nearest that value. With e = 1 + 2^54 err (and a margin): if hi + lo * e still rounds to hi,
// then |lo| <= h / e for the half-ulp h on lo's side of hi, and |lo| + err |hi| < h since
// |hi| <= 2^54 h; the exact value then lies strictly inside hi's rounding interval. The margin
// covers the rounding of lo * e (2^-53 of it), a tie in the sum, and the second-order term of
// 1 / (1 - 2^54 err).
#pragma once

#include "numerics/double_double.h"

namespace rollvex::cr::detail {

// The factors for relative error bounds 2^-64 (the fast evaluation) and 2^-90 (the accurate
// one): 1 + 2^54 err, plus 2^-18 or 2^-50.
constexpr double rounding_factor_2_64 = 1.0 + 0x1p-10 + 0x1p-18;
constexpr double rounding_factor_2_90 = 1.0 + 0x1p-36 + 0x1p-50;

// For normal hi with |lo| <= ulp(hi)/2 (as fast_two_sum leaves them) and a relative error
// bound matching factor. On true, out = hi.
inline bool rounding_decided(DoubleDouble v, double& out, double factor = rounding_factor_2_64) {
    if (v.hi == v.hi + v.lo * factor) {
        out = v.hi;
        return true;
    }
    return false;
}

} // namespace rollvex::cr::detail
