// Reduction of a finite double x to x = k pi/256 + r with |r| <= pi/512 (a little more at
// worst), r as a double-double: Cody-Waite for moderate arguments, Payne-Hanek beyond.
#pragma once

#include "numerics/bits.h"
#include "numerics/double_double.h"
#include "numerics/tables.h"

namespace rollvex::cr::detail {

struct Reduced {
    int k;          // k mod 512: the quadrant in its top two bits, the table step below
    DoubleDouble r; // relative error below 2^-75 when ok; |lo| <= 2^-34 |hi|
    bool ok;        // false: r lost too many bits to cancellation; take the slow path
};

// Below this |x| the reduction subtracts k pi/256 in parts (|k| < 2^21); above, 2/pi's bits.
constexpr double short_reduction_limit = 0x1.8p14; // 24576 rad

// |x| >= short_reduction_limit, finite, positive.
Reduced payne_hanek(double x);

// Cody-Waite: pi/256 in three parts, the first two short enough that k times each is exact;
// absolute error below 2^-95 (the last product's rounding and the third part's truncation
// times k). Inline: it is most of the work for the model's angles.
constexpr double round_magic = 0x1.8p52; // v + magic - magic rounds |v| < 2^51 to an integer
// An |r| below this after a non-zero k may have lost more than 75 of its bits to cancellation.
constexpr double cancellation_guard = 0x1p-20;

inline Reduced cody_waite(double x) {
    const double shifted = x * table_steps_per_radian + round_magic;
    const double kd = shifted - round_magic;
    // The low bits of the shifted sum hold k in two's complement.
    const int k = static_cast<int>(to_bits(shifted) & 511);
    const double t1 = x - kd * cody_waite_parts[0]; // exact: kd * part is, and so is the difference
    const double p2 = kd * cody_waite_parts[1];     // exact
    // The shorter sum suffices while |t1| >= |p2|, which fails only when r is tiny.
    const DoubleDouble s2 = abs_of(t1) >= abs_of(p2) ? fast_two_sum(t1, -p2) : two_sum(t1, -p2);
    // Not renormalised: the low part may exceed half an ulp of the high one by the last
    // product (below 2^-54), which the evaluation takes to first order.
    const DoubleDouble r = {s2.hi, s2.lo - kd * cody_waite_parts[2]};
    const bool ok = kd == 0.0 || abs_of(r.hi) >= cancellation_guard;
    return {k, r, ok};
}

inline Reduced reduce(double x) {
    if (abs_of(x) < short_reduction_limit) {
        return cody_waite(x);
    }
    Reduced red = payne_hanek(abs_of(x));
    if (sign_of(x)) {
        red.k = (512 - red.k) & 511;
        red.r = negated(red.r);
    }
    return red;
}

} // namespace rollvex::cr::detail
