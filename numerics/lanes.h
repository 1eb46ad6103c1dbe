// Groups of values stepped together in the vector units: the lane types (GCC and Clang vector
// extensions, no platform header) and the bit-level helpers on them. Every operation on a lane
// group is the IEEE operation of each lane, so a lane's result is the scalar code's bit for bit
// while the sequence of operations is the same.
#pragma once

#include <cstdint>

namespace rollvex::lanes {

// Eight doubles fill one AVX-512 register, two AVX or four SSE2 ones; the compiler splits the
// operations to what the target has.
constexpr int width = 8;

typedef double Doubles __attribute__((vector_size(width * sizeof(double))));
typedef float Floats __attribute__((vector_size(width * sizeof(float))));
// What a comparison of two groups gives: all ones in a lane where it holds, zero elsewhere.
// The element type differs between platforms (long or long long), so it is taken from the
// comparison itself.
using Mask = decltype(Doubles{} < Doubles{});
using FloatMask = decltype(Floats{} < Floats{});
typedef std::uint64_t Bits __attribute__((vector_size(width * sizeof(std::uint64_t))));

inline Doubles splat(double v) {
    return Doubles{} + v;
}
inline Floats splat_float(float v) {
    return Floats{} + v;
}

// The bit pattern of each lane and back: a vector cast between groups of one size keeps the
// bits.
inline Bits to_bits(Doubles v) {
    return __builtin_bit_cast(Bits, v);
}
inline Doubles from_bits(Bits b) {
    return __builtin_bit_cast(Doubles, b);
}
// A mask from unsigned comparisons or integers: the same bits, as the select's condition.
template <typename V> inline Mask as_mask(V v) {
    return __builtin_bit_cast(Mask, v);
}

inline Doubles abs_of(Doubles v) {
    return from_bits(to_bits(v) & ~Bits{} >> 1);
}
inline Doubles negated_if(Mask m, Doubles v) {
    return from_bits(to_bits(v) ^ (__builtin_bit_cast(Bits, m) & (Bits{} + 0x8000000000000000u)));
}

inline bool any(Mask m) {
    for (int i = 0; i < width; ++i) {
        if (m[i] != 0) {
            return true;
        }
    }
    return false;
}
inline bool all(Mask m) {
    for (int i = 0; i < width; ++i) {
        if (m[i] == 0) {
            return false;
        }
    }
    return true;
}

inline Doubles widened(Floats v) {
    return __builtin_convertvector(v, Doubles);
}
inline Floats rounded(Doubles v) {
    return __builtin_convertvector(v, Floats);
}
inline Mask widened(FloatMask m) {
    return __builtin_convertvector(m, Mask);
}

} // namespace rollvex::lanes
