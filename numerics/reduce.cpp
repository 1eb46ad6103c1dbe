// Payne-Hanek reduction: the 192 bits of 2/pi that matter for x's exponent times x's integer
// mantissa, in integers; the fraction's error is below 2^-125.
#include "numerics/reduce.h"

#include <cstdint>

#include "numerics/bits.h"
#include "numerics/tables.h"
#include "numerics/wide_mul.h"

namespace rollvex::cr::detail {

Reduced payne_hanek(double x) {
    const IntegerForm f = integer_form(x); // x = m * 2^e, e >= -38 here
    // Bit j of 2/pi (weight 2^-j) times m * 2^e * 128 is a multiple of 512 when j <= e - 2.
    const int skip = f.e > 2 ? f.e - 2 : 0;
    const std::uint64_t w0 = table_bits(two_over_pi_bits, skip);
    const std::uint64_t w1 = table_bits(two_over_pi_bits, skip + 64);
    const std::uint64_t w2 = table_bits(two_over_pi_bits, skip + 128);

    // P = m * (w0 w1 w2), 245 bits in four little-endian limbs.
    std::uint64_t p[4] = {0, 0, 0, 0};
    const Wide a = mul_wide(f.m, w2);
    const Wide b = mul_wide(f.m, w1);
    const Wide c = mul_wide(f.m, w0);
    p[0] = a.lo;
    p[1] = a.hi + b.lo;
    const std::uint64_t carry1 = p[1] < b.lo ? 1 : 0;
    p[2] = b.hi + c.lo;
    std::uint64_t carry2 = p[2] < c.lo ? 1 : 0;
    p[2] += carry1;
    carry2 += p[2] < carry1 ? 1 : 0;
    p[3] = c.hi + carry2;

    // x * 256/pi (mod 512) = P * 2^-s: its units bit sits at bit s of P.
    const int s = 192 - (f.e - skip) - 7;
    int k = static_cast<int>(bits_at(p, 4, s) & 511);
    std::uint64_t hi = bits_at(p, 4, s - 64);
    std::uint64_t lo = bits_at(p, 4, s - 128);
    // To the nearest integer: a fraction of a half or more counts from the next one.
    bool negative = false;
    if ((hi >> 63) != 0) {
        k = (k + 1) & 511;
        negative = true;
        lo = ~lo + 1;
        hi = ~hi + (lo == 0 ? 1 : 0);
    }
    // |fraction| = hi * 2^-64 + lo * 2^-128 <= 1/2, in three exact 42-bit pieces.
    const std::uint64_t piece = (std::uint64_t{1} << 42) - 1;
    const double c1 = static_cast<double>(hi >> 22) * 0x1p-42;
    const double c2 = static_cast<double>(((hi & ((1u << 22) - 1)) << 20) | (lo >> 44)) * 0x1p-84;
    const double c3 = static_cast<double>((lo >> 2) & piece) * 0x1p-126;
    const DoubleDouble s12 = two_sum(c1, c2);
    const DoubleDouble frac = fast_two_sum(s12.hi, s12.lo + c3);
    // r = fraction * pi/256, pi/256 being pi/2 scaled by 2^-7.
    const DoubleDouble step = {half_pi.hi * 0x1p-7, half_pi.lo * 0x1p-7};
    DoubleDouble r = dd_mul(frac, step);
    if (negative) {
        r = negated(r);
    }
    return {k, r, abs_of(frac.hi) >= cancellation_guard};
}

} // namespace rollvex::cr::detail
