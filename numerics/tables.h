// Constants of the trigonometric functions: the bits of 2/pi and pi/2, pi/256 in parts for the
// short reduction, and the sine, cosine and arc tangent tables. Values in tables.cpp.
#pragma once

#include <cstdint>

#include "numerics/double_double.h"

namespace rollvex::cr::detail {

// 64-bit words of the binary fraction, most significant first: 3072 bits, enough for the
// long reduction of any double at the slow path's highest precision.
constexpr int big_table_words = 48;
extern const std::uint64_t two_over_pi_bits[big_table_words];
extern const std::uint64_t half_pi_fraction_bits[big_table_words]; // pi/2 = 1 + this fraction

// pi/256 = parts[0] + parts[1] + parts[2] to 2^-125: the first two have at most
// cody_waite_part_bits significant bits, so k * part is exact for |k| < 2^(53 - 32).
constexpr int cody_waite_part_bits = 32;
extern const double cody_waite_parts[3];
// pi/256 - parts[0] - parts[1] = fine_parts[0] + fine_parts[1] + fine_parts[2] to 2^-200, the
// first two again of cody_waite_part_bits.
extern const double cody_waite_fine_parts[3];

extern const DoubleDouble half_pi;
extern const DoubleDouble pi_dd;
extern const DoubleDouble quarter_pi;
extern const DoubleDouble three_quarter_pi;
extern const double table_steps_per_radian; // 256/pi

// sin and cos of i pi/256 for i = 0..64, up to pi/4.
struct SinCosEntry {
    double sin_hi, sin_lo, cos_hi, cos_lo;
};
constexpr int sincos_table_size = 65;
extern const SinCosEntry sincos_table[sincos_table_size];

// atan(i/64) for i = 0..64.
constexpr int atan_table_step_inverse = 64;
constexpr int atan_table_size = 65;
extern const DoubleDouble atan_table[atan_table_size];

} // namespace rollvex::cr::detail
