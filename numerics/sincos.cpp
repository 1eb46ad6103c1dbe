// sin, cos and sincos: the trivial arguments directly, then reduction, the double-double
// evaluation and its rounding test, and the slow path when that test cannot decide.
#include "numerics/bits.h"
#include "numerics/reduce.h"
#include "numerics/rounding_test.h"
#include "numerics/sincos_eval.h"
#include "numerics/slow_path.h"
#include "numerics/trig.h"

namespace rollvex::cr {
namespace {

using namespace detail;

static_assert(rounding_factor_2_64 > 1.0 + 0x1p54 * sincos_fast_error, "rounding test too weak");

// |x| below these: sin x = x (1 - x^2/6 ...) with x^2/6 < 2^-54 rounds to x, and
// cos x = 1 - x^2/2 with x^2/2 < 2^-55 rounds to 1.
constexpr double sin_is_x_below = 0x1p-26;
constexpr double cos_is_one_below = 0x1p-27;

} // namespace

double sin(double x) {
    if (!is_finite(x)) {
        return x - x; // NaN for infinities, the same NaN for NaN
    }
    if (abs_of(x) < sin_is_x_below) {
        return x;
    }
    const Reduced red = reduce(x);
    if (red.ok) {
        double out = 0;
        if (rounding_decided(sincos_reduced(red).sin, out)) {
            return out;
        }
    }
    return slow_sin(x);
}

double cos(double x) {
    if (!is_finite(x)) {
        return x - x;
    }
    if (abs_of(x) < cos_is_one_below) {
        return 1.0;
    }
    const Reduced red = reduce(x);
    if (red.ok) {
        double out = 0;
        if (rounding_decided(sincos_reduced(red).cos, out)) {
            return out;
        }
    }
    return slow_cos(x);
}

SinCos sincos(double x) {
    if (!is_finite(x)) {
        return {x - x, x - x};
    }
    if (abs_of(x) < sin_is_x_below) {
        return {x, abs_of(x) < cos_is_one_below ? 1.0 : cos(x)};
    }
    SinCos out{0, 0};
    const Reduced red = reduce(x);
    if (red.ok) {
        const SinCosDD sc = sincos_reduced(red);
        const bool sin_done = rounding_decided(sc.sin, out.sin);
        const bool cos_done = rounding_decided(sc.cos, out.cos);
        if (sin_done && cos_done) {
            return out;
        }
        if (!sin_done) {
            out.sin = slow_sin(x);
        }
        if (!cos_done) {
            out.cos = slow_cos(x);
        }
        return out;
    }
    return {slow_sin(x), slow_cos(x)};
}

} // namespace rollvex::cr
