// Correctly rounded sine, cosine and two-argument arc tangent in double precision: each result
// is the double nearest the exact value (ties to even), for every double argument, on every
// platform. Only IEEE double operations in the default rounding mode are used.
#pragma once

namespace rollvex::cr {

double sin(double x);
double cos(double x);

struct SinCos {
    double sin;
    double cos;
};
// Both from one argument reduction.
SinCos sincos(double x);

// The angle of the point (x, y) in [-pi, pi], with the usual signed zeros and infinities.
double atan2(double y, double x);

} // namespace rollvex::cr
