// Correctly rounded sincos and atan2 of a group of doubles in lanes: the reduction, the fast
// evaluation and its rounding test for every lane at once (the evaluation templates shared
// with the scalar functions), then the scalar function of trig.h for each lane the test cannot
// decide or whose argument is for another path. A correctly rounded result is unique, so each
// lane's result is the scalar function's, bit for bit, for every argument.
#pragma once

#include <cstring>

#include "numerics/atan_eval.h"
#include "numerics/bits.h"
#include "numerics/lanes.h"
#include "numerics/reduce.h"
#include "numerics/rounding_test.h"
#include "numerics/sincos_eval.h"
#include "numerics/tables.h"
#include "numerics/trig.h"

namespace rollvex::cr {

template <typename V> struct SinCosLanesOf {
    V sin;
    V cos;
};
using SinCosLanes = SinCosLanesOf<lanes::Doubles>;

namespace lane_detail {
using namespace detail;
using lanes::any;
using lanes::BitsOf;
using lanes::Doubles;
using lanes::equal;
using lanes::lanes_of;
using lanes::less;
using lanes::less_equal;
using lanes::MaskOf;
using lanes::negated_if;
using lanes::not_equal;
using lanes::select;
using lanes::splat;
using lanes::width;

// The functions below take the full group or, where the instruction set holds fewer lanes in a
// register, a piece of it (V: lanes::VectorOf<double, n>); the group's functions at the end.
template <typename V>
ROLLVEX_LANE_INLINE DoubleDoubleOf<V> selected(MaskOf<V> m, DoubleDoubleOf<V> a,
                                               DoubleDoubleOf<V> b) {
    return {select(m, a.hi, b.hi), select(m, a.lo, b.lo)};
}

// m: a mask, or any lanes of 64 bits whose bit 63 says where.
template <typename M, typename V>
ROLLVEX_LANE_INLINE DoubleDoubleOf<V> negated_pair_if(M m, DoubleDoubleOf<V> v) {
    return {lanes::negated_if(m, v.hi), lanes::negated_if(m, v.lo)};
}

template <typename V> ROLLVEX_LANE_INLINE DoubleDoubleOf<V> splat_pair(DoubleDouble v) {
    return {splat<V>(v.hi), splat<V>(v.lo)};
}

template <typename V> ROLLVEX_LANE_INLINE BitsOf<V> splat_bits(std::uint64_t v) {
    return BitsOf<V>{} + v;
}

template <typename M> ROLLVEX_LANE_INLINE auto to_bits_of_mask(M m) {
    return __builtin_bit_cast(lanes::VectorOf<std::uint64_t, lanes::LaneCount<M>::value>, m);
}

// The table entries of each lane's index, as columns: each entry's four doubles in one load,
// then the rows turned into columns by shuffles (fewer than inserting each double).
template <typename V> struct TableColumns { V sin_hi, sin_lo, cos_hi, cos_lo; };
template <typename V> ROLLVEX_LANE_INLINE TableColumns<V> sincos_table_columns(BitsOf<V> index) {
    constexpr int n = lanes_of<V>;
    static_assert((n == 8 || n == 4) && sizeof(SinCosEntry) == 4 * sizeof(double),
                  "eight or four rows of four");
    typedef double Row __attribute__((vector_size(4 * sizeof(double))));
    // Each row straight into a register of its own: copied into an array on the stack, the
    // rows went through memory in halves and were read back whole, which waits for both halves'
    // stores.
    const auto row_at = [&](int i) {
        Row r;
        std::memcpy(&r, &sincos_table[index[i]], sizeof(Row));
        return r;
    };
    Row row[n];
    for (int i = 0; i < n; ++i) {
        row[i] = row_at(i);
    }
    if constexpr (n == 4) {
        // Two rows' sines and cosines interleaved, high parts and low, then their halves joined.
        const Row hi01 = __builtin_shufflevector(row[0], row[1], 0, 4, 2, 6);
        const Row lo01 = __builtin_shufflevector(row[0], row[1], 1, 5, 3, 7);
        const Row hi23 = __builtin_shufflevector(row[2], row[3], 0, 4, 2, 6);
        const Row lo23 = __builtin_shufflevector(row[2], row[3], 1, 5, 3, 7);
        return {__builtin_shufflevector(hi01, hi23, 0, 1, 4, 5),
                __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5),
                __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7),
                __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7)};
    } else {
        // Pairs of rows, then the sines and the cosines of four rows, then of all eight.
        const V r01 = __builtin_shufflevector(row[0], row[1], 0, 1, 2, 3, 4, 5, 6, 7);
        const V r23 = __builtin_shufflevector(row[2], row[3], 0, 1, 2, 3, 4, 5, 6, 7);
        const V r45 = __builtin_shufflevector(row[4], row[5], 0, 1, 2, 3, 4, 5, 6, 7);
        const V r67 = __builtin_shufflevector(row[6], row[7], 0, 1, 2, 3, 4, 5, 6, 7);
        const V sin03 = __builtin_shufflevector(r01, r23, 0, 4, 8, 12, 1, 5, 9, 13);
        const V cos03 = __builtin_shufflevector(r01, r23, 2, 6, 10, 14, 3, 7, 11, 15);
        const V sin47 = __builtin_shufflevector(r45, r67, 0, 4, 8, 12, 1, 5, 9, 13);
        const V cos47 = __builtin_shufflevector(r45, r67, 2, 6, 10, 14, 3, 7, 11, 15);
        return {__builtin_shufflevector(sin03, sin47, 0, 1, 2, 3, 8, 9, 10, 11),
                __builtin_shufflevector(sin03, sin47, 4, 5, 6, 7, 12, 13, 14, 15),
                __builtin_shufflevector(cos03, cos47, 0, 1, 2, 3, 8, 9, 10, 11),
                __builtin_shufflevector(cos03, cos47, 4, 5, 6, 7, 12, 13, 14, 15)};
    }
}

// The arc tangent table's entries of each lane's index as two columns, high parts and low: each
// entry's pair in one load, two lanes' pairs in one register, then the pairs turned into
// columns, in place of a lane-by-lane insert of each double.
template <typename V> ROLLVEX_LANE_INLINE DoubleDoubleOf<V> atan_table_columns(BitsOf<V> index) {
    constexpr int n = lanes_of<V>;
    static_assert(sizeof(DoubleDouble) == 2 * sizeof(double), "pairs of two doubles");
    typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
    const auto pair_at = [&](int j) {
        Pair p;
        std::memcpy(&p, &atan_table[index[j]], sizeof(Pair));
        return p;
    };
    if constexpr (n == 4) {
        // Entries 0 and 2 in one register, 1 and 3 in the other: their interleaves are the
        // columns in lane order.
        const V even = __builtin_shufflevector(pair_at(0), pair_at(2), 0, 1, 2, 3);
        const V odd = __builtin_shufflevector(pair_at(1), pair_at(3), 0, 1, 2, 3);
        return {__builtin_shufflevector(even, odd, 0, 4, 2, 6),
                __builtin_shufflevector(even, odd, 1, 5, 3, 7)};
    } else {
        V hi, lo;
        for (int j = 0; j < n; ++j) {
            const Pair p = pair_at(j);
            hi[j] = p[0];
            lo[j] = p[1];
        }
        return {hi, lo};
    }
}

// The rounding test of each lane (rounding_test.h).
template <typename V> ROLLVEX_LANE_INLINE MaskOf<V> decided(DoubleDoubleOf<V> v, V factor) {
    return equal(v.hi, v.hi + v.lo * factor);
}

// A mask of the lanes whose bit 63 is set: one signed comparison with zero.
template <typename B> ROLLVEX_LANE_INLINE auto where_top_bit(B b) {
    using Signed = lanes::VectorOf<std::int64_t, lanes::LaneCount<B>::value>;
    return less(__builtin_bit_cast(Signed, b), Signed{});
}

// Each lane's sin and cos, as sincos(double) gives them.
template <typename V> ROLLVEX_LANE_INLINE SinCosLanesOf<V> sincos_of(V x) {
    using Mask = MaskOf<V>;
    using Bits = BitsOf<V>;
    using Signed = lanes::VectorOf<std::int64_t, lanes_of<V>>;
    using DoubleDoubles = DoubleDoubleOf<V>;
    const StepCountOf<V> n = step_count(x);
    DoubleDoubles r = quick_remainder(x, n.kd);
    // k mod 512 in the low bits: the quadrant in bits 8 and 7, the table step below.
    const Bits k_bits = to_bits(n.shifted);
    // Within the guard of a table point, the reduction near a multiple of pi/2 may need the
    // fine remainder, and the evaluation there has the finer bound. Both need |r| below the
    // guard, about one lane in 2^12 for the arguments in between.
    static_assert(near_quadrant_start <= cancellation_guard, "the finer bound within the guard");
    V factor = splat<V>(rounding_factor_2_64);
    const Mask near_point = less(abs_of(r.hi), splat<V>(cancellation_guard));
    if (any(near_point)) {
        const Mask at_quadrant = equal(k_bits & 127u, Bits{});
        const Mask cancelled = at_quadrant & not_equal(n.kd, splat<V>(0.0)) & near_point;
        Mask unreliable{};
        if (any(cancelled)) { // near a non-zero multiple of pi/2
            const DoubleDoubles fine = fine_remainder(x, n.kd);
            r = selected(cancelled, fine, r);
            unreliable = cancelled & less(abs_of(fine.hi), splat<V>(fine_cancellation_guard));
        }
        const Mask finer = at_quadrant & less(abs_of(r.hi), splat<V>(near_quadrant_start));
        factor = select(finer, splat<V>(rounding_factor_2_90), factor);
        // A NaN factor fails the rounding test: the lane is left to the scalar function.
        factor = select(unreliable, splat<V>(__builtin_nan("")), factor);
    }
    // The step m = k mod 128, from the next quadrant's start where m > 64 (m < 128 compares
    // as signed).
    Bits m = k_bits & 127u;
    const Mask complement = less(Signed{} + 64, __builtin_bit_cast(Signed, m));
    m = select(complement, 128u - m, m);
    const V th = negated_if(complement, r.hi);
    const V tl = negated_if(complement, r.lo);
    const TableColumns<V> e = sincos_table_columns<V>(m);
    const SinCosOf<V> v = sincos_near_table_point(e.sin_hi, e.sin_lo, e.cos_hi, e.cos_lo, th, tl);
    // Back from the complement, then turned by the quadrant: the two swaps of sine and cosine
    // cancel; quadrants 2 and 3 negate the sine, 1 and 2 the cosine. Each quadrant bit moved
    // to bit 63, where the sign flips and the select read it.
    const Bits bit7_on_top = k_bits << 56u;
    const Bits bit8_on_top = k_bits << 55u;
    const Mask swap = where_top_bit(to_bits_of_mask(complement) ^ bit7_on_top);
    const DoubleDoubles sin_v = negated_pair_if(bit8_on_top, selected(swap, v.cos, v.sin));
    const DoubleDoubles cos_v =
        negated_pair_if(bit7_on_top ^ bit8_on_top, selected(swap, v.sin, v.cos));

    // Formed here, not where the arguments come in, so that they are not kept all along: left
    // to the scalar function are NaNs, infinities and the long reduction's arguments, and the
    // few tiny ones whose cosine is not 1.
    const V ax = abs_of(x);
    const Mask tiny = less(ax, splat<V>(sin_is_x_below));
    const Mask cos_is_one = less(ax, splat<V>(cos_is_one_below));
    const Mask scalar = ~less(ax, splat<V>(short_reduction_limit)) | (tiny & ~cos_is_one);
    const Mask done = ~scalar & (tiny | (decided(sin_v, factor) & decided(cos_v, factor)));
    SinCosLanesOf<V> out{select(tiny, x, sin_v.hi), select(cos_is_one, splat<V>(1.0), cos_v.hi)};
    if (!lanes::all(done)) {
        for (int i = 0; i < lanes_of<V>; ++i) {
            if (done[i] == 0) {
                const SinCos one = cr::sincos(x[i]);
                out.sin[i] = one.sin;
                out.cos[i] = one.cos;
            }
        }
    }
    return out;
}

// Each lane's atan2, as atan2(double, double) gives it.
template <typename V> ROLLVEX_LANE_INLINE V atan2_of(V y, V x) {
    using Mask = MaskOf<V>;
    using Bits = BitsOf<V>;
    using DoubleDoubles = DoubleDoubleOf<V>;
    const V ay = abs_of(y);
    const V ax = abs_of(x);
    // The signs as masks where a select needs them; the sign flips read bit 63 as it is.
    const Bits y_sign = to_bits(y);
    const Bits x_sign = to_bits(x);
    const Mask xn = where_top_bit(x_sign);
    // y = +-0 with x finite and not zero, as the model's straight drives give: 0 or pi.
    const V zero = splat<V>(0.0);
    const Mask y_zero = equal(ay, zero) & less(zero, ax) & less(ax, splat<V>(__builtin_inf()));
    // The ordering of the magnitudes; with a NaN either way, and the lane is not plain below.
    const Mask swapped = less(ax, ay);
    const V num = select(swapped, ax, ay);
    const V den = select(swapped, ay, ax);
    // Left to the scalar function: every pair its fast stage does not take as it is (den's
    // exponent within 2^+-400, num's at most 57 below den's), which leaves out every zero,
    // infinity, NaN and subnormal, as comparisons of the values: num's exponent is at least
    // den's less 57 when num >= 2^(exponent of den - 57), a normal double for such a den.
    constexpr double scale_free_low = 0x1p-400;
    constexpr double scale_free_beyond = 0x1p401;
    const V lowest_num = from_bits(to_bits(den) & exponent_mask) * 0x1p-57;
    const Mask plain = less_equal(splat<V>(scale_free_low), den) &
                       less(den, splat<V>(scale_free_beyond)) & less_equal(lowest_num, num);
    const Mask scalar = ~plain & ~y_zero;

    V c;
    // A lane left to the scalar function takes the first entry: a NaN's payload could give any
    // index up to 127.
    const Bits i = atan_table_point(num, den, c) & to_bits_of_mask(plain);
    // c (7 significant bits) times a double whose low eight bits are clear is exact, as for
    // every single-precision speed the model widens: the cut's low parts are then 0, and its
    // steps give the same n and d as the plain exact product and difference here.
    QuotientParts<V> parts;
    if (lanes::all(equal((to_bits(num) | to_bits(den)) & 0xffu, Bits{}))) {
        parts.n = {num - c * den, zero};
        parts.d = fast_two_sum(den, c * num);
    } else {
        parts = cut_quotient(num, den, c);
    }
    const DoubleDoubles theta = atan_from_parts(parts, atan_table_columns<V>(i));
    // The scalar function's angle: sign (base + turn theta), the base pi/2 where swapped, else
    // pi where x < 0, else 0; the turn -1 where one of the two holds; y's sign folded into
    // both. The same sums as its angle_of (whose error bound covers every quadrant), the turn's
    // product a sign flip, so the same rounding test. With a zero base every step is exact and
    // the angle is y's sign times theta, as the scalar function takes it: where every lane has
    // one (x > 0 and |y| <= |x|, as on every drive forwards), the sums are left out.
    DoubleDoubles angle{negated_if(y_sign, theta.hi), negated_if(y_sign, theta.lo)};
    if (any(swapped | xn)) {
        constexpr double half_pi_hi = 0x1.921fb54442d18p+0;
        constexpr double half_pi_lo = 0x1.1a62633145c07p-54;
        const V base_hi = negated_if(y_sign, select(swapped, splat<V>(half_pi_hi),
                                                    select(xn, splat<V>(2 * half_pi_hi), zero)));
        const V base_lo = negated_if(y_sign, select(swapped, splat<V>(half_pi_lo),
                                                    select(xn, splat<V>(2 * half_pi_lo), zero)));
        const Bits turn_sign = y_sign ^ to_bits_of_mask(swapped) ^ x_sign;
        const DoubleDoubles sum = fast_two_sum(base_hi, negated_if(turn_sign, theta.hi));
        angle = fast_two_sum(sum.hi, sum.lo + (base_lo + negated_if(turn_sign, theta.lo)));
    }

    const Mask done = ~scalar & (y_zero | decided(angle, splat<V>(rounding_factor_2_64)));
    V out = select(y_zero, negated_if(y_sign, select(xn, splat<V>(pi_dd.hi), zero)), angle.hi);
    if (!lanes::all(done)) {
        for (int j = 0; j < lanes_of<V>; ++j) {
            if (done[j] == 0) {
                out[j] = cr::atan2(y[j], x[j]);
            }
        }
    }
    return out;
}

// The group's functions: where a register holds half the group (AVX2), the two halves each
// in registers of their own, since GCC does an eight-lane comparison, select or shuffle of such
// a group through memory or lane by lane; in one piece otherwise.
ROLLVEX_LANE_INLINE SinCosLanes sincos(Doubles x) {
    if constexpr (lanes::piece_width * 2 == width) {
        using Half = lanes::VectorOf<double, width / 2>;
        constexpr auto half = std::make_index_sequence<width / 2>{};
        constexpr auto whole = std::make_index_sequence<width>{};
        const SinCosLanesOf<Half> low = sincos_of(lanes::piece_of<0>(x, half));
        const SinCosLanesOf<Half> high = sincos_of(lanes::piece_of<width / 2>(x, half));
        return {lanes::joined(low.sin, high.sin, whole), lanes::joined(low.cos, high.cos, whole)};
    } else {
        return sincos_of(x);
    }
}

ROLLVEX_LANE_INLINE Doubles atan2(Doubles y, Doubles x) {
    if constexpr (lanes::piece_width * 2 == width) {
        constexpr auto half = std::make_index_sequence<width / 2>{};
        return lanes::joined(
            atan2_of(lanes::piece_of<0>(y, half), lanes::piece_of<0>(x, half)),
            atan2_of(lanes::piece_of<width / 2>(y, half), lanes::piece_of<width / 2>(x, half)),
            std::make_index_sequence<width>{});
    } else {
        return atan2_of(y, x);
    }
}

} // namespace lane_detail

using lane_detail::atan2;
using lane_detail::sincos;

// The same for arrays of lanes::width values, in the instruction set given (for the tests and
// benchmarks of either build).
void sincos_lanes(const double* x, double* sin, double* cos, lanes::Isa isa);
void atan2_lanes(const double* y, const double* x, double* angle, lanes::Isa isa);

namespace detail {

// The bodies of those, for each build's translation unit.
ROLLVEX_LANE_INLINE void sincos_of_array(const double* x, double* sin, double* cos) {
    lanes::Doubles v;
    std::memcpy(&v, x, sizeof v);
    const SinCosLanes sc = sincos(v);
    std::memcpy(sin, &sc.sin, sizeof sc.sin);
    std::memcpy(cos, &sc.cos, sizeof sc.cos);
}
ROLLVEX_LANE_INLINE void atan2_of_array(const double* y, const double* x, double* angle) {
    lanes::Doubles vy, vx;
    std::memcpy(&vy, y, sizeof vy);
    std::memcpy(&vx, x, sizeof vx);
    const lanes::Doubles a = atan2(vy, vx);
    std::memcpy(angle, &a, sizeof a);
}

// The AVX2 and AVX-512 builds (trig_lanes_avx2.cpp, trig_lanes_avx512.cpp).
void sincos_lanes_avx2(const double* x, double* sin, double* cos);
void atan2_lanes_avx2(const double* y, const double* x, double* angle);
void sincos_lanes_avx512(const double* x, double* sin, double* cos);
void atan2_lanes_avx512(const double* y, const double* x, double* angle);

} // namespace detail

} // namespace rollvex::cr
