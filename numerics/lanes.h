// Groups of values stepped together in the vector units: the lane types (GCC and Clang vector
// extensions, no platform header) and the bit-level helpers on them. Every operation on a lane
// group is the IEEE operation of each lane, so a lane's result is the scalar code's bit for bit
// while the sequence of operations is the same.
#pragma once

#include <cstdint>

// Every function that takes or returns a lane group is inlined into its caller, so that a
// group never passes between functions (its registers differ with the instruction set).
#define ROLLVEX_LANE_INLINE [[gnu::always_inline]] inline

// The lane code is built for the target's baseline, and where the build defines
// ROLLVEX_LANES_AVX512_BUILD (GCC on x86-64 ELF targets, numerics/CMakeLists.txt) once more in
// translation units of their own for AVX-512, chosen at run time. Only pointers cross between
// the two. MinGW's GCC does not align the stack for 64-byte spills, and other targets have no
// such units.
#ifdef ROLLVEX_LANES_AVX512_BUILD
#define ROLLVEX_LANES_AVX512 1
#else
#define ROLLVEX_LANES_AVX512 0
#endif

namespace rollvex::lanes {

// The instruction sets the lane code is built for; the results are the same bits either way.
enum class Isa {
    baseline, // the target's own (SSE2 on x86-64)
    avx512,   // AVX-512F, on x86-64 ELF targets where the processor has it
};
constexpr Isa every_isa[] = {Isa::baseline, Isa::avx512};
bool isa_available(Isa isa);
// The widest available, found once.
Isa best_isa();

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

ROLLVEX_LANE_INLINE Doubles splat(double v) {
    return Doubles{} + v;
}
ROLLVEX_LANE_INLINE Floats splat_float(float v) {
    return Floats{} + v;
}

// The bit pattern of each lane and back: a vector cast between groups of one size keeps the
// bits.
ROLLVEX_LANE_INLINE Bits to_bits(Doubles v) {
    return __builtin_bit_cast(Bits, v);
}
ROLLVEX_LANE_INLINE Doubles from_bits(Bits b) {
    return __builtin_bit_cast(Doubles, b);
}
// A mask from unsigned comparisons or integers: the same bits, as the select's condition.
template <typename V> ROLLVEX_LANE_INLINE Mask as_mask(V v) {
    return __builtin_bit_cast(Mask, v);
}

ROLLVEX_LANE_INLINE Doubles abs_of(Doubles v) {
    return from_bits(to_bits(v) & ~Bits{} >> 1);
}
ROLLVEX_LANE_INLINE Doubles negated_if(Mask m, Doubles v) {
    return from_bits(to_bits(v) ^ (__builtin_bit_cast(Bits, m) & (Bits{} + 0x8000000000000000u)));
}

// Whether any lane, or every lane, is set: halves folded onto each other in the vector units
// (three shuffles), then one lane read, in place of a test of each lane.
ROLLVEX_LANE_INLINE Mask folded_or(Mask m) {
    static_assert(width == 8, "the folds are written for eight lanes");
    m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 4, 5, 6, 7);
    m |= __builtin_shufflevector(m, m, 2, 3, 2, 3, 2, 3, 2, 3);
    return m | __builtin_shufflevector(m, m, 1, 1, 1, 1, 1, 1, 1, 1);
}
ROLLVEX_LANE_INLINE bool any(Mask m) {
    return folded_or(m)[0] != 0;
}
ROLLVEX_LANE_INLINE bool all(Mask m) {
    return folded_or(~m)[0] == 0;
}

ROLLVEX_LANE_INLINE Doubles widened(Floats v) {
    return __builtin_convertvector(v, Doubles);
}
ROLLVEX_LANE_INLINE Floats rounded(Doubles v) {
    return __builtin_convertvector(v, Floats);
}
ROLLVEX_LANE_INLINE Mask widened(FloatMask m) {
    return __builtin_convertvector(m, Mask);
}

} // namespace rollvex::lanes
