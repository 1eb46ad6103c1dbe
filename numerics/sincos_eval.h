// sin and cos of x = k pi/256 + r from the reduction, as double-doubles with relative error
// below sincos_fast_error.
#pragma once

#include "numerics/double_double.h"
#include "numerics/reduce.h"

namespace cr::detail {

// The analysis gives about 2^-67 for either value (table splits 2^-106, the products with the
// correction polynomials 2^-68, the sum of the small terms 2^-68, the reduction 2^-75); the
// tests measure at most 2^-67.5.
constexpr double sincos_fast_error = 0x1p-65;

struct SinCosDD {
    DoubleDouble sin;
    DoubleDouble cos;
};

SinCosDD sincos_reduced(const Reduced& red);

} // namespace cr::detail
