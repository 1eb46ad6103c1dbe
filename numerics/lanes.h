// Groups of values stepped together in the vector units: the lane types (GCC and Clang vector
// extensions, no platform header) and the bit-level helpers on them. Every operation on a lane
// group is the IEEE operation of each lane, so a lane's result is the scalar code's bit for bit
// while the sequence of operations is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Every function that takes or returns a lane group is inlined into its caller, so that a
// group never passes between functions (its registers differ with the instruction set).
#define ROLLVEX_LANE_INLINE [[gnu::always_inline]] inline

// The lane code is built for the target's baseline, and where the build defines
// ROLLVEX_LANES_X86_BUILDS (GCC on x86-64 ELF targets, numerics/CMakeLists.txt) twice more in
// translation units of their own, for AVX2 and for AVX-512, chosen at run time. Only pointers
// cross between the builds. MinGW's GCC does not align the stack for 32- or 64-byte spills, and
// other targets have no such units.
#ifdef ROLLVEX_LANES_X86_BUILDS
#define ROLLVEX_LANES_X86 1
#else
#define ROLLVEX_LANES_X86 0
#endif

namespace rollvex::lanes {

// The instruction sets the lane code is built for; the results are the same bits either way.
enum class Isa {
    baseline, // the target's own (SSE2 on x86-64)
    avx2,     // AVX2 without FMA, on x86-64 ELF targets where the processor has it
    avx512,   // AVX-512F, on x86-64 ELF targets where the processor has it
};
constexpr Isa every_isa[] = {Isa::baseline, Isa::avx2, Isa::avx512};
constexpr const char* isa_name(Isa isa) {
    return isa == Isa::avx512 ? "AVX-512" : isa == Isa::avx2 ? "AVX2" : "baseline";
}
bool isa_available(Isa isa);
// The widest available, found once.
Isa best_isa();

// Eight doubles fill one AVX-512 register, two AVX or four SSE2 ones; the compiler splits the
// arithmetic to what the target has, the helpers below the comparisons and selects.
constexpr int width = 8;

typedef double Doubles __attribute__((vector_size(width * sizeof(double))));
typedef float Floats __attribute__((vector_size(width * sizeof(float))));
// What a comparison of two groups gives: all ones in a lane where it holds, zero elsewhere.
// The element type differs between platforms (long or long long), so it is taken from the
// comparison itself.
using Mask = decltype(Doubles{} < Doubles{});
using FloatMask = decltype(Floats{} < Floats{});
typedef std::uint64_t Bits __attribute__((vector_size(width * sizeof(std::uint64_t))));

template <typename V>
using ElementOf = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<V>()[0])>>;
// The lanes of a group. An alias, not a variable template, so that in a signature a scalar
// type drops the lane overload (substitution fails) instead of failing the compile.
template <typename V>
using LaneCount = std::integral_constant<int, sizeof(V) / sizeof(ElementOf<V>)>;
template <typename V> constexpr int lanes_of = LaneCount<V>::value;
template <typename E, int n> struct VectorType {
    typedef E type __attribute__((vector_size(n * sizeof(E))));
};
template <typename E, int n> using VectorOf = typename VectorType<E, n>::type;

// The helpers below take a group of any number of lanes (V: doubles, or 64-bit integers where
// they say so), the full group or a piece of it; Doubles where none is given.
template <typename V> using BitsOf = VectorOf<std::uint64_t, LaneCount<V>::value>;
template <typename V> using MaskOf = decltype(V{} < V{});

template <typename V = Doubles> ROLLVEX_LANE_INLINE V splat(double v) {
    return V{} + v;
}
ROLLVEX_LANE_INLINE Bits splat_bits(std::uint64_t v) {
    return Bits{} + v;
}
ROLLVEX_LANE_INLINE Floats splat_float(float v) {
    return Floats{} + v;
}

// The bit pattern of each lane and back: a vector cast between groups of one size keeps the
// bits.
template <typename V> ROLLVEX_LANE_INLINE BitsOf<V> to_bits(V v) {
    return __builtin_bit_cast(BitsOf<V>, v);
}
template <typename B> ROLLVEX_LANE_INLINE VectorOf<double, LaneCount<B>::value> from_bits(B b) {
    return __builtin_bit_cast(VectorOf<double, lanes_of<B>>, b);
}
// A mask from unsigned comparisons or integers: the same bits, as the select's condition.
template <typename V>
ROLLVEX_LANE_INLINE MaskOf<VectorOf<double, LaneCount<V>::value>> as_mask(V v) {
    return __builtin_bit_cast(MaskOf<VectorOf<double, lanes_of<V>>>, v);
}

template <typename V> ROLLVEX_LANE_INLINE V abs_of(V v) {
    return from_bits(to_bits(v) & ~BitsOf<V>{} >> 1);
}
template <typename M, typename V> ROLLVEX_LANE_INLINE V negated_if(M m, V v) {
    return from_bits(to_bits(v) ^
                     (__builtin_bit_cast(BitsOf<V>, m) & (BitsOf<V>{} + 0x8000000000000000u)));
}

// The most lanes of doubles or 64-bit integers the build's instruction set compares and selects
// in one instruction. GCC splits wider arithmetic into pieces of that width, but does a wider
// comparison, select or shuffle lane by lane in scalar code, so the helpers below split the
// groups themselves. The value differs between the builds' translation units, which is why
// every helper is inlined and none is left out of line (the lone_isa_objects test).
#if defined(__AVX512F__)
constexpr int piece_width = 8;
#elif defined(__AVX__)
constexpr int piece_width = 4;
#else
constexpr int piece_width = 2;
#endif

// The lanes from `first` on, as many as the sequence has.
template <int first, typename V, std::size_t... i>
ROLLVEX_LANE_INLINE VectorOf<ElementOf<V>, sizeof...(i)> piece_of(V v, std::index_sequence<i...>) {
    return __builtin_shufflevector(v, v, (first + static_cast<int>(i))...);
}
// a's lanes then b's.
template <typename P, std::size_t... i>
ROLLVEX_LANE_INLINE VectorOf<ElementOf<P>, 2 * LaneCount<P>::value>
joined(P a, P b, std::index_sequence<i...>) {
    return __builtin_shufflevector(a, b, static_cast<int>(i)...);
}

// Op::of applied to the groups v, vs... in pieces of at most piece_width lanes, the results
// joined again: each lane is still the operation of that lane.
template <typename Op, typename V, typename... Vs>
ROLLVEX_LANE_INLINE auto in_pieces(V v, Vs... vs) {
    constexpr int n = lanes_of<V>;
    if constexpr (n <= piece_width) {
        return Op::of(v, vs...);
    } else {
        constexpr auto half = std::make_index_sequence<n / 2>{};
        const auto low = in_pieces<Op>(piece_of<0>(v, half), piece_of<0>(vs, half)...);
        const auto high = in_pieces<Op>(piece_of<n / 2>(v, half), piece_of<n / 2>(vs, half)...);
        return joined(low, high, std::make_index_sequence<n>{});
    }
}

struct LessOp {
    template <typename P> ROLLVEX_LANE_INLINE static auto of(P a, P b) { return a < b; }
};
struct LessEqualOp {
    template <typename P> ROLLVEX_LANE_INLINE static auto of(P a, P b) { return a <= b; }
};
struct EqualOp {
    template <typename P> ROLLVEX_LANE_INLINE static auto of(P a, P b) { return a == b; }
};
struct NotEqualOp {
    template <typename P> ROLLVEX_LANE_INLINE static auto of(P a, P b) { return a != b; }
};
struct SelectOp {
    template <typename M, typename P> ROLLVEX_LANE_INLINE static P of(M m, P a, P b) {
        return m ? a : b;
    }
};

// The comparisons of two groups of doubles (IEEE: false with a NaN, but for not_equal) or of
// unsigned 64-bit integers, as the mask of a select. a > b is less(b, a).
template <typename V> ROLLVEX_LANE_INLINE auto less(V a, V b) {
    return as_mask(in_pieces<LessOp>(a, b));
}
template <typename V> ROLLVEX_LANE_INLINE auto less_equal(V a, V b) {
    return as_mask(in_pieces<LessEqualOp>(a, b));
}
template <typename V> ROLLVEX_LANE_INLINE auto equal(V a, V b) {
    return as_mask(in_pieces<EqualOp>(a, b));
}
template <typename V> ROLLVEX_LANE_INLINE auto not_equal(V a, V b) {
    return as_mask(in_pieces<NotEqualOp>(a, b));
}
// a where m is set, b elsewhere (m ? a : b), for doubles or 64-bit integers; each lane of m is
// all ones or zero, as a comparison gives it. A group wider than one instruction takes is
// chosen by and, or and and-not of the bits, which GCC splits into registers as it does
// arithmetic: selects in pieces are joined again by shuffles, which GCC 12 does through memory
// with AVX2.
template <typename M, typename V> ROLLVEX_LANE_INLINE V select(M m, V a, V b) {
    if constexpr (lanes_of < V >> piece_width && sizeof(ElementOf<V>) == 8) {
        const BitsOf<V> bits = __builtin_bit_cast(BitsOf<V>, m);
        return __builtin_bit_cast(V, (to_bits(a) & bits) | (to_bits(b) & ~bits));
    } else {
        return in_pieces<SelectOp>(m, a, b);
    }
}

// Whether any lane, or every lane, is set: halves folded onto each other in the vector units,
// then one lane read, in place of a test of each lane. In one register of eight, by shuffles
// within it; otherwise by the or of the halves down to one lane.
template <typename M> ROLLVEX_LANE_INLINE ElementOf<M> or_of_lanes(M m) {
    constexpr int n = lanes_of<M>;
    if constexpr (n == 1) {
        return m[0];
    } else {
        constexpr auto half = std::make_index_sequence<n / 2>{};
        return or_of_lanes(piece_of<0>(m, half) | piece_of<n / 2>(m, half));
    }
}
template <typename M> ROLLVEX_LANE_INLINE bool any(M m) {
    if constexpr (piece_width >= 8 && lanes_of<M> == 8) {
        m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 4, 5, 6, 7);
        m |= __builtin_shufflevector(m, m, 2, 3, 2, 3, 2, 3, 2, 3);
        return (m | __builtin_shufflevector(m, m, 1, 1, 1, 1, 1, 1, 1, 1))[0] != 0;
    } else {
        return or_of_lanes(m) != 0;
    }
}
template <typename M> ROLLVEX_LANE_INLINE bool all(M m) {
    return !any(~m);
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
