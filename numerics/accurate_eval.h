// The second stage: sin, cos and atan of the reduced arguments in double-double throughout,
// relative error below accurate_error, for the calls whose fast result lies too near a rounding
// boundary (about one in a thousand). Only what this stage cannot decide goes to the slow path.
#pragma once

#include "numerics/double_double.h"
#include "numerics/reduce.h"
#include "numerics/sincos_eval.h"

namespace rollvex::cr::detail {

// The products and sums of double-doubles add about 2^-101 each, doubled where the table
// point's term is cancelled to half; the tests measure below 2^-103.
constexpr double accurate_error = 0x1p-90;

// red from reduce_fine (relative error 2^-100), ok.
SinCosDD sincos_accurate(const Reduced& red);

// atan(num / den) for num and den as atan_reduced takes them.
DoubleDouble atan_accurate(double num, double den);

} // namespace rollvex::cr::detail
