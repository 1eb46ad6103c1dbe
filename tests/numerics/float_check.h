// Checking sin, cos and sincos at a run of floats against the correctly rounded values, a block
// at a time: each function runs over the whole block before the next, so that its code and
// branch history stay warm. The functions and the judge are parameters, so that a test can
// plant a wrong result and see it reported.
#pragma once

#include <cstdint>
#include <cstring>

#include "tests/numerics/mpfr_judge.h"

namespace judge {

// Floats a block holds: the block's arguments and judged values fit in the first-level cache.
constexpr std::uint32_t float_block = 256;

inline double float_of_bits(std::uint32_t pattern) {
    float f = 0;
    std::memcpy(&f, &pattern, sizeof f);
    return f;
}

// Equal as bit patterns, or both NaN: judge::same without the call.
inline bool same_bits(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (a != a && b != b);
}

// Checks the floats with patterns [first, first + count), count at most float_block: want(bits)
// gives the correctly rounded SinCos; sin(x), cos(x) and sincos(x) (returning .sin and .cos) are
// under test; fail(name, x, got, want) hears of each wrong result. Returns the results checked.
template <typename Want, typename Sin, typename Cos, typename Both, typename Fail>
std::uint64_t check_float_block(std::uint32_t first, std::uint32_t count, Want&& want, Sin&& sin,
                                Cos&& cos, Both&& sincos, Fail&& fail) {
    double x[float_block];
    SinCos right[float_block];
    for (std::uint32_t i = 0; i < count; ++i) {
        x[i] = float_of_bits(first + i);
        right[i] = want(first + i);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const double got = sin(x[i]);
        if (!same_bits(got, right[i].sin)) {
            fail("sin", x[i], got, right[i].sin);
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const double got = cos(x[i]);
        if (!same_bits(got, right[i].cos)) {
            fail("cos", x[i], got, right[i].cos);
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto both = sincos(x[i]);
        if (!same_bits(both.sin, right[i].sin)) {
            fail("sincos.sin", x[i], both.sin, right[i].sin);
        }
        if (!same_bits(both.cos, right[i].cos)) {
            fail("sincos.cos", x[i], both.cos, right[i].cos);
        }
    }
    return 2 * std::uint64_t{count};
}

} // namespace judge
