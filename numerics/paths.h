// Which stage decides a call: for the benchmarks and tests that count how often each is taken.
// The functions of trig.h go through the same deciders, so the count is of the real calls.
#pragma once

namespace rollvex::cr::detail {

enum class Path {
    fast,     // the trivial arguments, or the fast evaluation's rounding test passed
    accurate, // the double-double evaluation decided
    slow,     // the fixed-point slow path
};

Path sin_path(double x);
Path cos_path(double x);
// The later of the two paths sincos takes.
Path sincos_path(double x);
Path atan2_path(double y, double x);

} // namespace rollvex::cr::detail
