// sin, cos and sincos: the trivial arguments directly, then reduction, the fast double-double
// evaluation and its rounding test, the accurate evaluation when that cannot decide, and the
// slow path when neither can.
#include <cstdint>

#include "numerics/accurate_eval.h"
#include "numerics/bits.h"
#include "numerics/paths.h"
#include "numerics/reduce.h"
#include "numerics/rounding_test.h"
#include "numerics/sincos_eval.h"
#include "numerics/slow_path.h"
#include "numerics/trig.h"

namespace rollvex::cr {
namespace {

using namespace detail;

static_assert(rounding_factor_2_64 > 1.0 + 0x1p54 * sincos_fast_error, "rounding test too weak");
static_assert(rounding_factor_2_90 > 1.0 + 0x1p54 * accurate_error, "rounding test too weak");

// Both results of x (finite, |x| >= sin_is_x_below) as far as the fast and the accurate stage
// decide them; `path` is the later stage either needed, slow when one is still undecided.
struct Decided {
    SinCos value{0, 0};
    bool sin = false;
    bool cos = false;
    Path path = Path::fast;
};

// The accurate stage and the slow path's verdict for what the fast stage left undecided; out of
// line, so that the fast stage's code stays small where it is inlined.
[[gnu::noinline]] Decided finish(double x, Decided d) {
    d.path = Path::accurate;
    const Reduced fine = reduce_fine(x);
    if (fine.ok) {
        const SinCosDD sc = sincos_accurate(fine);
        d.sin = d.sin || rounding_decided(sc.sin, d.value.sin, rounding_factor_2_90);
        d.cos = d.cos || rounding_decided(sc.cos, d.value.cos, rounding_factor_2_90);
        if (d.sin && d.cos) {
            return d;
        }
    }
    d.path = Path::slow;
    return d;
}

// want_sin and want_cos: which results the caller needs; the later stages run only for those.
// short_range: x is known to be finite with sin_is_x_below <= |x| < short_reduction_limit.
template <bool short_range = false>
[[gnu::always_inline]] inline Decided decide(double x, bool want_sin, bool want_cos) {
    Decided d;
    d.sin = !want_sin;
    d.cos = !want_cos;
    const Reduced red = short_range ? cody_waite(x) : reduce(x);
    if (red.ok) {
        const SinCosDD sc = sincos_reduced(red);
        const double factor = within_finer_bound(red) ? rounding_factor_2_90 : rounding_factor_2_64;
        d.sin = d.sin || rounding_decided(sc.sin, d.value.sin, factor);
        d.cos = d.cos || rounding_decided(sc.cos, d.value.cos, factor);
        if (d.sin && d.cos) {
            return d;
        }
    }
    return finish(x, d);
}

// Finite with sin_is_x_below <= |x| < short_reduction_limit, the arguments of nearly every call:
// one unsigned comparison of the magnitude's bit pattern (NaNs and infinities lie above).
inline bool in_short_range(double x) {
    constexpr std::uint64_t low = __builtin_bit_cast(std::uint64_t, sin_is_x_below);
    constexpr std::uint64_t high = __builtin_bit_cast(std::uint64_t, short_reduction_limit);
    return (to_bits(x) & ~sign_mask) - low < high - low;
}

// The functions for every other argument, out of line.
[[gnu::noinline]] double sin_outside(double x) {
    if (!is_finite(x)) {
        return x - x; // NaN for infinities, the same NaN for NaN
    }
    if (abs_of(x) < sin_is_x_below) {
        return x;
    }
    const Decided d = decide(x, true, false);
    return d.sin ? d.value.sin : slow_sin(x);
}

[[gnu::noinline]] double cos_outside(double x) {
    if (!is_finite(x)) {
        return x - x;
    }
    if (abs_of(x) < cos_is_one_below) {
        return 1.0;
    }
    const Decided d = decide(x, false, true);
    return d.cos ? d.value.cos : slow_cos(x);
}

[[gnu::noinline]] SinCos sincos_outside(double x) {
    if (!is_finite(x)) {
        return {x - x, x - x};
    }
    if (abs_of(x) < sin_is_x_below) {
        return {x, abs_of(x) < cos_is_one_below ? 1.0 : cos(x)};
    }
    const Decided d = decide(x, true, true);
    return {d.sin ? d.value.sin : slow_sin(x), d.cos ? d.value.cos : slow_cos(x)};
}

} // namespace

double sin(double x) {
    if (in_short_range(x)) {
        const Decided d = decide<true>(x, true, false);
        return d.sin ? d.value.sin : slow_sin(x);
    }
    return sin_outside(x);
}

double cos(double x) {
    if (in_short_range(x)) {
        const Decided d = decide<true>(x, false, true);
        return d.cos ? d.value.cos : slow_cos(x);
    }
    return cos_outside(x);
}

SinCos sincos(double x) {
    if (in_short_range(x)) {
        const Decided d = decide<true>(x, true, true);
        return {d.sin ? d.value.sin : slow_sin(x), d.cos ? d.value.cos : slow_cos(x)};
    }
    return sincos_outside(x);
}

namespace detail {

Path sin_path(double x) {
    return !is_finite(x) || abs_of(x) < sin_is_x_below ? Path::fast : decide(x, true, false).path;
}

Path cos_path(double x) {
    return !is_finite(x) || abs_of(x) < cos_is_one_below ? Path::fast : decide(x, false, true).path;
}

Path sincos_path(double x) {
    if (!is_finite(x) || abs_of(x) < cos_is_one_below) {
        return Path::fast;
    }
    return abs_of(x) < sin_is_x_below ? cos_path(x) : decide(x, true, true).path;
}

} // namespace detail
} // namespace rollvex::cr
