// The judge of the trigonometric functions: MPFR's correctly rounded values in double
// precision (subnormals and overflow as IEEE doubles have them), and helpers to compare bits.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

// MPFR's exponent range narrowed to the double format; call once per thread before judging.
void use_double_range();

double sin(double x);
double cos(double x);
double atan2(double y, double x);

// The distance of the exact value from the nearest rounding boundary (midpoint between two
// doubles), in units of the result's ulp, from MPFR at 320 bits: 0.5 for a value on a double.
double boundary_distance_sin(double x);
double boundary_distance_cos(double x);
double boundary_distance_atan2(double y, double x);

// The exact relative error of hi + lo as the named function's value at the argument(s).
double relative_error_sin(double x, double hi, double lo);
double relative_error_cos(double x, double hi, double lo);
double relative_error_atan2(double y, double x, double hi, double lo);

// Equal as bit patterns, or both NaN.
bool same(double a, double b);
std::string hex(double v);

} // namespace judge
