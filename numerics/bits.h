// The bit pattern of a double and exact scaling by powers of two, without <cmath>.
#pragma once

#include <cstdint>
#include <cstring>

#include "numerics/lanes.h"

namespace rollvex::cr::detail {

inline std::uint64_t to_bits(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b) {
    double x = 0;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// The same for lane groups, so that an evaluation written once for T = double or a group finds
// both.
using lanes::abs_of;
using lanes::from_bits;
using lanes::to_bits;

constexpr std::uint64_t sign_mask = 0x8000000000000000u;
constexpr std::uint64_t exponent_mask = 0x7ff0000000000000u;
constexpr std::uint64_t mantissa_mask = 0x000fffffffffffffu;
constexpr int exponent_bias = 1023;

inline double abs_of(double x) {
    return from_bits(to_bits(x) & ~sign_mask);
}
inline bool sign_of(double x) {
    return (to_bits(x) & sign_mask) != 0;
}
inline bool is_finite(double x) {
    return (to_bits(x) & exponent_mask) != exponent_mask;
}

// 2^e as a double, for -1022 <= e <= 1023.
inline double power_of_two(int e) {
    return from_bits(static_cast<std::uint64_t>(e + exponent_bias) << 52);
}

// x * 2^e, exact whenever the result is a normal double (steps of at most 2^±1000 each).
inline double scale(double x, int e) {
    while (e > 1000) {
        x *= power_of_two(1000);
        e -= 1000;
    }
    while (e < -1000) {
        x *= power_of_two(-1000);
        e += 1000;
    }
    return x * power_of_two(e);
}

// A finite non-zero |x| = m * 2^e with m an integer below 2^53 whose top bit is bit 52.
struct IntegerForm {
    std::uint64_t m;
    int e;
};
inline IntegerForm integer_form(double x) {
    const std::uint64_t b = to_bits(x) & ~sign_mask;
    const int biased = static_cast<int>(b >> 52);
    std::uint64_t m = b & mantissa_mask;
    int e = 0;
    if (biased == 0) { // subnormal: normalise
        e = 1 - exponent_bias - 52;
        while ((m & (std::uint64_t{1} << 52)) == 0) {
            m <<= 1;
            --e;
        }
    } else {
        m |= std::uint64_t{1} << 52;
        e = biased - exponent_bias - 52;
    }
    return {m, e};
}

// The exponent of |x| in the sense 2^e <= |x| < 2^(e+1), for finite non-zero x.
inline int exponent_of(double x) {
    return integer_form(x).e + 52;
}

} // namespace rollvex::cr::detail
