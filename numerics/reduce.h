// Reduction of a finite double x to x = k pi/256 + r with |r| <= pi/512 (a little more at
// worst), r as a double-double: Cody-Waite for moderate arguments, Payne-Hanek beyond.
#pragma once

#include "numerics/double_double.h"

namespace cr::detail {

struct Reduced {
    int k;          // k mod 512: the quadrant in its top two bits, the table step below
    DoubleDouble r; // relative error below 2^-75 when ok
    bool ok;        // false: r lost too many bits to cancellation; take the slow path
};

// Below this |x| the reduction subtracts k pi/256 in parts (|k| < 2^21); above, 2/pi's bits.
constexpr double short_reduction_limit = 0x1.8p14; // 24576 rad

Reduced reduce(double x);

} // namespace cr::detail
