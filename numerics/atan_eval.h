// atan(num / den) for 0 <= num <= den as a double-double, relative error below
// atan_fast_error.
#pragma once

#include "numerics/double_double.h"

namespace cr::detail {

// The analysis gives about 2^-67 (the table's split 2^-106, the quotient 2^-100, the
// polynomial's product 2^-74 and the small terms' sum 2^-70 of the result); the tests measure
// at most 2^-67.
constexpr double atan_fast_error = 0x1p-65;

DoubleDouble atan_reduced(double num, double den);

} // namespace cr::detail
