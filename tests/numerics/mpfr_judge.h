// The judge of the trigonometric functions: MPFR's correctly rounded values in double
// precision (subnormals and overflow as IEEE doubles have them), and helpers to compare bits.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

// MPFR's exponent range narrowed to the double format; call once per thread before judging.
void use_double_range();

enum class Fn { sin, cos, atan2 };

// The correctly rounded double of fn at a, or of atan2 at y = a, x = b (b unused otherwise).
double rounded(Fn fn, double a, double b);

double sin(double x);
double cos(double x);
// Both from one MPFR call (about 1.7 times as fast as the two apart).
struct SinCos {
    double sin;
    double cos;
};
SinCos sin_cos(double x);
double atan2(double y, double x);

// The distance of fn's exact value (arguments as for rounded) from the nearest rounding
// boundary (midpoint between two doubles), in units of the result's ulp, from MPFR at 320
// bits: 0.5 for a value on a double.
double boundary_distance(Fn fn, double a, double b);

// The exact relative error of hi + lo as the named function's value at the argument(s).
double relative_error_sin(double x, double hi, double lo);
double relative_error_cos(double x, double hi, double lo);
double relative_error_atan2(double y, double x, double hi, double lo);

// The exact relative error of hi + lo as x - k pi/256 for the nearest integer k, from MPFR with
// pi at enough bits for any double x.
double relative_error_reduced(double x, double hi, double lo);

// Equal as bit patterns, or both NaN.
bool same(double a, double b);
std::string hex(double v);

} // namespace judge
