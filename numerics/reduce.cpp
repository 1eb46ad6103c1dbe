// Payne-Hanek reduction: the 256 bits of 2/pi that matter for x's exponent times x's integer
// mantissa, in integers; the fraction's error is below 2^-194, and it is normalised before
// conversion so that a fraction down to 2^-64 keeps 125 bits.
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
    constexpr int words = 4;

    // P = m * (w0 w1 w2 w3), 309 bits in five little-endian limbs; m < 2^53 keeps every high
    // half below 2^53, so adding a carry to it never overflows.
    std::uint64_t p[words + 1] = {0, 0, 0, 0, 0};
    for (int i = 0; i < words; ++i) {
        const Wide w = mul_wide(f.m, table_bits(two_over_pi_bits, skip + 64 * (words - 1 - i)));
        p[i] += w.lo;
        p[i + 1] = w.hi + (p[i] < w.lo ? 1 : 0);
    }

    // x * 256/pi (mod 512) = P * 2^-s: its units bit sits at bit s of P (s >= 247). The bits of
    // 2/pi beyond the window add less than m units of P's last bit: 2^-194 of the fraction.
    const int s = 64 * words - (f.e - skip) - 7;
    int k = static_cast<int>(bits_at(p, words + 1, s) & 511);
    std::uint64_t hi = bits_at(p, words + 1, s - 64);
    std::uint64_t mid = bits_at(p, words + 1, s - 128);
    std::uint64_t lo = bits_at(p, words + 1, s - 192);
    // To the nearest integer: a fraction of a half or more counts from the next one.
    bool negative = false;
    if ((hi >> 63) != 0) {
        k = (k + 1) & 511;
        negative = true;
        lo = ~lo + 1;
        const std::uint64_t carry_mid = lo == 0 ? 1 : 0;
        mid = ~mid + carry_mid;
        const std::uint64_t carry_hi = carry_mid != 0 && mid == 0 ? 1 : 0;
        hi = ~hi + carry_hi;
    }
    // |fraction| = (hi, mid, lo) * 2^-192 <= 1/2. Below 2^-64 the slow path takes over (about
    // one argument in 2^63).
    if (hi == 0) {
        return {k, {0.0, 0.0}, false};
    }
    // Shifted so that hi's top bit is set, then in three exact 42-bit pieces: 126 bits, so a
    // relative error below 2^-125 beside the window's 2^-194 / 2^-64 = 2^-130.
    const int lead = __builtin_clzll(hi);
    if (lead != 0) {
        hi = (hi << lead) | (mid >> (64 - lead));
        mid = (mid << lead) | (lo >> (64 - lead));
    }
    const std::uint64_t piece = (std::uint64_t{1} << 42) - 1;
    const double c1 = static_cast<double>(hi >> 22) * 0x1p-42;
    const double c2 = static_cast<double>(((hi & ((1u << 22) - 1)) << 20) | (mid >> 44)) * 0x1p-84;
    const double c3 = static_cast<double>((mid >> 2) & piece) * 0x1p-126;
    const DoubleDouble s12 = two_sum(c1, c2);
    const DoubleDouble normalised = fast_two_sum(s12.hi, s12.lo + c3);
    const double unshift = power_of_two(-lead); // exact: the fraction stays above 2^-64
    const DoubleDouble frac = {normalised.hi * unshift, normalised.lo * unshift};
    // r = fraction * pi/256, pi/256 being pi/2 scaled by 2^-7: below 2^-101 in all.
    const DoubleDouble step = {half_pi.hi * 0x1p-7, half_pi.lo * 0x1p-7};
    DoubleDouble r = dd_mul(frac, step);
    if (negative) {
        r = negated(r);
    }
    return {k, r, true};
}

} // namespace rollvex::cr::detail
