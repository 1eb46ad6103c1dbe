// Reduction of a finite double x to x = k pi/256 + r with |r| <= pi/512 (a little more at
// worst), r as a double-double: Cody-Waite for moderate arguments, Payne-Hanek beyond.
#pragma once

#include "numerics/lanes.h"

#include "numerics/bits.h"
#include "numerics/double_double.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {

struct Reduced {
    int k;          // k mod 512: the quadrant in its top two bits, the table step below
    DoubleDouble r; // error as below when ok; renormalised, or |lo| <= 2^-34 |hi|, or (the
                    // quick r kept below the guard) |lo| < 2^-54
    bool ok;        // false: r may have lost too many bits to cancellation; take the slow path
};

// The reductions' relative error: the quick one's 2^-75 where it is kept with |r| >= 2^-20, the
// fine one's and the long one's 2^-100. The quick one is also kept for a smaller |r| when the
// table point is not a multiple of pi/2 (k mod 128 != 0); its absolute error, below
// reduce_absolute_error, is then below 2^-87 of either result (both are at least
// sin(pi/512) > 2^-7.4 there, and the error moves them by at most as much as r).
constexpr double reduce_error = 0x1p-75;
constexpr double reduce_fine_error = 0x1p-100;
constexpr double reduce_absolute_error = 0x1p-95;

// Below this |x| the reduction subtracts k pi/256 in parts (|k| < 2^21); above, 2/pi's bits.
constexpr double short_reduction_limit = 0x1.8p14; // 24576 rad

// |x| >= short_reduction_limit, finite, positive; relative error below reduce_fine_error when
// ok (|fraction| >= 2^-64).
Reduced payne_hanek(double x);

constexpr double round_magic = 0x1.8p52; // v + magic - magic rounds |v| < 2^51 to an integer
// An |r| below this after a k that is a non-zero multiple of 128 may have lost more than 75 of
// its bits to cancellation in the quick reduction; the fine one then takes over.
constexpr double cancellation_guard = 0x1p-20;
// The fine reduction holds 2^-100 down to this |r|; no single-precision argument comes below it
// (the exhaustive check sends none to the slow path), and of the doubles about one in 2^54.
constexpr double fine_cancellation_guard = 0x1p-62;

// k = round(x 256/pi) as a double, and the shifted sum whose low bits hold k mod 512 in two's
// complement. T is double or a lane group, here and in the remainders below.
template <typename T> struct StepCountOf {
    T kd;
    T shifted;
};
template <typename T> ROLLVEX_LANE_INLINE StepCountOf<T> step_count(T x) {
    const T shifted = x * table_steps_per_radian + round_magic;
    return {shifted - round_magic, shifted};
}
inline int step_index(double shifted) {
    return static_cast<int>(to_bits(shifted) & 511);
}

// Fine Cody-Waite: x - k (parts[0] + parts[1]) exactly, then k times three further parts of
// pi/256 (two short enough that the products are exact), summed without loss:
//   - t1 and p2 are exact and so is their two_sum s. When |s| < 2^-19, s.lo = 0: t1 is a
//     multiple of 2^-60 (x >= pi/512 has no lower bit, nor has k parts[0]), p2 one of 2^-72,
//     so s is a multiple of 2^-72 below 2^-19, 53 bits. Otherwise |s.lo| <= 2^-53 |s| and
//     |s| <= 1.001 |r| (the parts after the first two add at most 2^-54).
//   - a and b are exact, u and v exact two_sums; |u.hi|, |v.hi| <= (1 + 2^-23) |r| for
//     |r| >= 2^-62, so the three low parts sum to at most 3 2^-52 |r| and their roundings stay
//     below 2^-101.4 |r|.
//   - the truncation of pi/256 (below 2^-200 times k < 2^21) and the rounding of c (below
//     2^-127 itself) add below 2^-179: 2^-117 of r at the guard.
// Relative error below 2^-101 in all for |r| >= fine_cancellation_guard, or exact for k = 0.
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> fine_remainder(T x, T kd) {
    const T t1 = x - kd * cody_waite_parts[0];
    const T p2 = kd * cody_waite_parts[1];
    const DoubleDoubleOf<T> s = two_sum(t1, -p2);
    const T a = kd * cody_waite_fine_parts[0];
    const T b = kd * cody_waite_fine_parts[1];
    const T c = kd * cody_waite_fine_parts[2];
    const DoubleDoubleOf<T> u = two_sum(s.hi, -a);
    const DoubleDoubleOf<T> v = two_sum(u.hi, -b);
    return fast_two_sum(v.hi, ((s.lo + u.lo) + v.lo) - c);
}

inline Reduced cody_waite_fine(double x) {
    const StepCountOf<double> n = step_count(x);
    const DoubleDouble r = fine_remainder(x, n.kd);
    const bool ok = n.kd == 0.0 || abs_of(r.hi) >= fine_cancellation_guard;
    return {step_index(n.shifted), r, ok};
}

// Quick Cody-Waite: pi/256 in three parts, the first two short enough that k times each is
// exact; absolute error below reduce_absolute_error (the last product's rounding and the third
// part's truncation times k), so relative 2^-75 while |r| >= cancellation_guard.
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> quick_remainder(T x, T kd) {
    const T t1 = x - kd * cody_waite_parts[0]; // exact: kd * part is, and so is the difference
    const T p2 = kd * cody_waite_parts[1];     // exact
    DoubleDoubleOf<T> s2{};
    if constexpr (sizeof(T) == sizeof(double)) {
        // The shorter sum suffices while |t1| >= |p2|, which fails only when r is tiny; both
        // give the same exact pair where it does.
        s2 = abs_of(t1) >= abs_of(p2) ? fast_two_sum(t1, -p2) : two_sum(t1, -p2);
    } else {
        s2 = two_sum(t1, -p2);
    }
    // Not renormalised: the low part may exceed half an ulp of the high one by the last
    // product (below 2^-54), which the evaluation takes to first order.
    return {s2.hi, s2.lo - kd * cody_waite_parts[2]};
}

// Inline: it is most of the work for the model's angles.
inline Reduced cody_waite(double x) {
    const StepCountOf<double> n = step_count(x);
    const DoubleDouble r = quick_remainder(x, n.kd);
    const int k = step_index(n.shifted);
    if ((k & 127) != 0 || n.kd == 0.0 || abs_of(r.hi) >= cancellation_guard) {
        return {k, r, true};
    }
    return cody_waite_fine(x); // near a non-zero multiple of pi/2
}

inline Reduced payne_hanek_signed(double x) {
    Reduced red = payne_hanek(abs_of(x));
    if (sign_of(x)) {
        red.k = (512 - red.k) & 511;
        red.r = negated(red.r);
    }
    return red;
}

// For the fast evaluation: relative error below reduce_error when ok.
inline Reduced reduce(double x) {
    return abs_of(x) < short_reduction_limit ? cody_waite(x) : payne_hanek_signed(x);
}

// For the accurate evaluation: relative error below reduce_fine_error when ok.
inline Reduced reduce_fine(double x) {
    return abs_of(x) < short_reduction_limit ? cody_waite_fine(x) : payne_hanek_signed(x);
}

} // namespace rollvex::cr::detail
