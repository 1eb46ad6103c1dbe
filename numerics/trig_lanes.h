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

struct SinCosLanes {
    lanes::Doubles sin;
    lanes::Doubles cos;
};

namespace lane_detail {
using namespace detail;
using lanes::any;
using lanes::Bits;
using lanes::Doubles;
using lanes::equal;
using lanes::less;
using lanes::less_equal;
using lanes::Mask;
using lanes::negated_if;
using lanes::not_equal;
using lanes::select;
using lanes::splat;
using lanes::splat_bits;
using lanes::width;
using DoubleDoubles = DoubleDoubleOf<Doubles>;

ROLLVEX_LANE_INLINE DoubleDoubles selected(Mask m, DoubleDoubles a, DoubleDoubles b) {
    return {select(m, a.hi, b.hi), select(m, a.lo, b.lo)};
}

ROLLVEX_LANE_INLINE DoubleDoubles negated_pair_if(Mask m, DoubleDoubles v) {
    return {lanes::negated_if(m, v.hi), lanes::negated_if(m, v.lo)};
}

ROLLVEX_LANE_INLINE DoubleDoubles splat_pair(DoubleDouble v) {
    return {lanes::splat(v.hi), lanes::splat(v.lo)};
}

// The table entries of each lane's index, as columns: each entry's four doubles in one load,
// then the rows turned into columns by shuffles (fewer than inserting each double).
struct TableColumns {
    Doubles sin_hi, sin_lo, cos_hi, cos_lo;
};
ROLLVEX_LANE_INLINE TableColumns sincos_table_columns(Bits index) {
    static_assert(width == 8 && sizeof(SinCosEntry) == 4 * sizeof(double), "eight rows of four");
    typedef double Row __attribute__((vector_size(4 * sizeof(double))));
    Row row[width];
    for (int i = 0; i < width; ++i) {
        std::memcpy(&row[i], &sincos_table[index[i]], sizeof(Row));
    }
    // Pairs of rows, then the sines and the cosines of four rows, then of all eight.
    const Doubles r01 = __builtin_shufflevector(row[0], row[1], 0, 1, 2, 3, 4, 5, 6, 7);
    const Doubles r23 = __builtin_shufflevector(row[2], row[3], 0, 1, 2, 3, 4, 5, 6, 7);
    const Doubles r45 = __builtin_shufflevector(row[4], row[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const Doubles r67 = __builtin_shufflevector(row[6], row[7], 0, 1, 2, 3, 4, 5, 6, 7);
    const Doubles sin03 = __builtin_shufflevector(r01, r23, 0, 4, 8, 12, 1, 5, 9, 13);
    const Doubles cos03 = __builtin_shufflevector(r01, r23, 2, 6, 10, 14, 3, 7, 11, 15);
    const Doubles sin47 = __builtin_shufflevector(r45, r67, 0, 4, 8, 12, 1, 5, 9, 13);
    const Doubles cos47 = __builtin_shufflevector(r45, r67, 2, 6, 10, 14, 3, 7, 11, 15);
    return {__builtin_shufflevector(sin03, sin47, 0, 1, 2, 3, 8, 9, 10, 11),
            __builtin_shufflevector(sin03, sin47, 4, 5, 6, 7, 12, 13, 14, 15),
            __builtin_shufflevector(cos03, cos47, 0, 1, 2, 3, 8, 9, 10, 11),
            __builtin_shufflevector(cos03, cos47, 4, 5, 6, 7, 12, 13, 14, 15)};
}

// The rounding test of each lane (rounding_test.h).
ROLLVEX_LANE_INLINE Mask decided(DoubleDoubles v, Doubles factor) {
    return equal(v.hi, v.hi + v.lo * factor);
}

// Each lane's sin and cos, as sincos(double) gives them.
ROLLVEX_LANE_INLINE SinCosLanes sincos(Doubles x) {
    const Doubles ax = abs_of(x);
    const Mask tiny = less(ax, splat(sin_is_x_below));
    const Mask cos_is_one = less(ax, splat(cos_is_one_below));
    // Left to the scalar function: NaNs, infinities and the long reduction's arguments, and the
    // few tiny ones whose cosine is not 1.
    Mask scalar = ~less(ax, splat(short_reduction_limit)) | (tiny & ~cos_is_one);

    const StepCountOf<Doubles> n = step_count(x);
    DoubleDoubles r = quick_remainder(x, n.kd);
    const Mask cancelled =
        not_equal(n.kd, splat(0.0)) & less(abs_of(r.hi), splat(cancellation_guard));
    if (any(cancelled)) { // near a multiple of pi/256, as every steering angle k pi/32 is
        const DoubleDoubles fine = fine_remainder(x, n.kd);
        r = selected(cancelled, fine, r);
        scalar |= cancelled & less(abs_of(fine.hi), splat(fine_cancellation_guard));
    }
    const Bits k = to_bits(n.shifted) & 511u;
    const Bits quadrant = k >> 7u;
    Bits m = k & 127u;
    const Mask complement = less(splat_bits(64u), m);
    m = select(complement, 128u - m, m);
    const Doubles th = negated_if(complement, r.hi);
    const Doubles tl = negated_if(complement, r.lo);
    const TableColumns e = sincos_table_columns(m);
    const SinCosOf<Doubles> v =
        sincos_near_table_point(e.sin_hi, e.sin_lo, e.cos_hi, e.cos_lo, th, tl);
    // Back from the complement, then turned by the quadrant: the two swaps of sine and cosine
    // cancel; quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
    const Mask swap = complement ^ not_equal(quadrant & 1u, Bits{});
    const DoubleDoubles sin_v =
        negated_pair_if(not_equal(quadrant & 2u, Bits{}), selected(swap, v.cos, v.sin));
    const DoubleDoubles cos_v = negated_pair_if(
        not_equal((quadrant ^ (quadrant >> 1u)) & 1u, Bits{}), selected(swap, v.sin, v.cos));

    const Mask finer = equal(k & 127u, Bits{}) & less(abs_of(r.hi), splat(near_quadrant_start));
    const Doubles factor = select(finer, splat(rounding_factor_2_90), splat(rounding_factor_2_64));
    const Mask done = ~scalar & (tiny | (decided(sin_v, factor) & decided(cos_v, factor)));
    SinCosLanes out{select(tiny, x, sin_v.hi), select(cos_is_one, splat(1.0), cos_v.hi)};
    if (!lanes::all(done)) {
        for (int i = 0; i < width; ++i) {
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
ROLLVEX_LANE_INLINE Doubles atan2(Doubles y, Doubles x) {
    const Bits by = to_bits(y) & ~sign_mask;
    const Bits bx = to_bits(x) & ~sign_mask;
    const Mask yn = not_equal(to_bits(y) & sign_mask, Bits{});
    const Mask xn = not_equal(to_bits(x) & sign_mask, Bits{});
    // Zero, infinity or NaN in one comparison each, as in the scalar function.
    const Mask x_special = less_equal(splat_bits(exponent_mask - 1u), bx - 1u);
    const Mask y_special = less_equal(splat_bits(exponent_mask - 1u), by - 1u);
    // y = +-0 with x finite and not zero, as the model's straight drives give: 0 or pi.
    const Mask y_zero = equal(by, Bits{}) & ~x_special;
    const Mask swapped = less(bx, by);
    const Bits num_bits = select(swapped, bx, by);
    const Bits den_bits = select(swapped, by, bx);
    const Bits en = num_bits >> 52u;
    const Bits ed = den_bits >> 52u;
    // Left to the scalar function: the other special cases, subnormals, a ratio below 2^-57,
    // and a denominator beyond the range where the double-double steps need no scaling.
    constexpr std::uint64_t scale_free_low = exponent_bias - 400;
    constexpr std::uint64_t scale_free_high = exponent_bias + 400;
    const Mask scalar =
        (x_special | y_special | equal(en, Bits{}) | less_equal(en + 58u, ed) |
         less(ed, splat_bits(scale_free_low)) | less(splat_bits(scale_free_high), ed)) &
        ~y_zero;

    const Doubles num = from_bits(num_bits);
    const Doubles den = from_bits(den_bits);
    Doubles c;
    const Bits i = atan_table_point(num, den, c);
    Doubles a_hi, a_lo;
    for (int j = 0; j < width; ++j) {
        const DoubleDouble& a = atan_table[i[j]];
        a_hi[j] = a.hi;
        a_lo[j] = a.lo;
    }
    const DoubleDoubles theta = atan_from_parts(cut_quotient(num, den, c), {a_hi, a_lo});
    // pi/2 - theta where swapped, then pi - that where x < 0, negated where y < 0.
    DoubleDoubles angle = selected(swapped, dd_add(splat_pair(half_pi), negated(theta)), theta);
    angle = selected(xn, dd_add(splat_pair(pi_dd), negated(angle)), angle);
    angle = negated_pair_if(yn, angle);

    const Mask done = ~scalar & (y_zero | decided(angle, splat(rounding_factor_2_64)));
    Doubles out = select(y_zero, negated_if(yn, select(xn, splat(pi_dd.hi), splat(0.0))), angle.hi);
    if (!lanes::all(done)) {
        for (int j = 0; j < width; ++j) {
            if (done[j] == 0) {
                out[j] = cr::atan2(y[j], x[j]);
            }
        }
    }
    return out;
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
