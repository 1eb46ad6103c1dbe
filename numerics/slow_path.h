// The slow path: the same functions in fixed point at rising precision until the rounding is
// decided (Ziv's strategy). Taken when neither the fast nor the accurate evaluation decides, or
// the reduction lost too much to cancellation: no single-precision argument and about one
// double in 2^35. Results are transcendental away from the trivial arguments handled before,
// so some precision decides; the highest level here (1536 bits) is far beyond the ~200 bits
// that the hardest double arguments need.
#pragma once

namespace rollvex::cr::detail {

// Finite x with |x| >= 2^-27.
double slow_sin(double x);
double slow_cos(double x);

// atan2 with the arguments prepared: num / den in [2^-59, 1] (num = min(|y|, |x|) and
// den = max, both scaled by the same power of two so that den is in [1, 2)); the result is
// atan(num / den), taken from pi/2 when swapped, then from pi when x < 0, negated when y < 0.
// guess: atan(num / den) to about 2^-60.
struct AtanProblem {
    double num;
    double den;
    bool swapped;
    bool x_negative;
    bool y_negative;
    double guess;
};
double slow_atan2(const AtanProblem& p);

} // namespace rollvex::cr::detail
