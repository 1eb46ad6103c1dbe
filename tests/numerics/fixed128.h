// 128-bit signed fixed-point numbers for the float judge: products at 124 fractional bits with
// a one-sided error bound, and the rounding to double of an interval of such numbers. The
// judge is native only (GCC or Clang), so the compilers' 128-bit integers carry the limbs.
#pragma once

#include <cstdint>
#include <cstring>

namespace judge::fixed {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// A value v is held as the integer v * 2^124, so |v| < 8 fits.
constexpr int fraction_bits = 124;

// a * b * 2^-124 less an amount in [0, 2) units of 2^-124, for |a|, |b| < 2^125. With
// a = ah 2^62 + al (al in [0, 2^62), |ah| <= 2^63), and b alike, a b 2^-124 is
// ah bh + (ah bl + al bh) 2^-62 + al bl 2^-124: the middle term is floored (a loss below 1)
// and the last, below 1, dropped. |ah bh| <= 2^126 and the middle sum is below 2^126, so
// nothing overflows.
inline i128 mul(i128 a, i128 b) {
    const i128 low_mask = (i128{1} << 62) - 1;
    const std::int64_t ah = static_cast<std::int64_t>(a >> 62);
    const std::int64_t bh = static_cast<std::int64_t>(b >> 62);
    const std::int64_t al = static_cast<std::int64_t>(a & low_mask);
    const std::int64_t bl = static_cast<std::int64_t>(b & low_mask);
    const i128 mid = static_cast<i128>(ah) * bl + static_cast<i128>(al) * bh;
    return static_cast<i128>(ah) * bh + (mid >> 62);
}

inline int bit_length(u128 a) {
    const std::uint64_t high = static_cast<std::uint64_t>(a >> 64);
    return high != 0 ? 128 - __builtin_clzll(high)
                     : 64 - __builtin_clzll(static_cast<std::uint64_t>(a) | 1);
}

// The bit pattern of the double nearest (ties to even) a * 2^scale, for a > 0 whose double
// is normal (scale >= -1000 and the value below 2^1000 in every use here).
inline std::uint64_t nearest_bits(u128 a, int scale) {
    int k = bit_length(a) - 53; // bits below the significand's last
    std::uint64_t q = 0;
    if (k <= 0) {
        q = static_cast<std::uint64_t>(a) << -k;
    } else {
        q = static_cast<std::uint64_t>(a >> k);
        const u128 rest = a & ((u128{1} << k) - 1);
        const u128 half = u128{1} << (k - 1);
        q += rest > half || (rest == half && (q & 1) != 0);
        if (q == std::uint64_t{1} << 53) {
            q >>= 1;
            ++k;
        }
    }
    // The value is q 2^(k + scale) with q in [2^52, 2^53): exponent 52 + k + scale.
    const std::uint64_t biased = static_cast<std::uint64_t>(52 + k + scale + 1023);
    return (biased << 52) | (q & ((std::uint64_t{1} << 52) - 1));
}

// The double every value within err of v * 2^scale rounds to, if they all round alike: false
// if not, or if the interval reaches zero. Rounding to nearest is monotonic, so the two ends
// rounding alike decides every value between them. Where both ends have the same bit length
// (all but the intervals about a power of two), with k bits below the significand, rounding
// half down the smaller end and half up the larger bounds the nearest (ties to even) of every
// value between: one pair of shifts decides.
inline bool decided(i128 v, std::uint64_t err, int scale, double& out) {
    const i128 lo = v - static_cast<i128>(err);
    const i128 hi = v + static_cast<i128>(err);
    std::uint64_t sign = 0;
    u128 small = 0, large = 0;
    if (lo > 0) {
        small = static_cast<u128>(lo);
        large = static_cast<u128>(hi);
    } else if (hi < 0) {
        sign = std::uint64_t{1} << 63;
        small = static_cast<u128>(-hi);
        large = static_cast<u128>(-lo);
    } else {
        return false;
    }
    std::uint64_t bits = 0;
    const int length = bit_length(large);
    const int k = length - 53;
    if (k > 0 && bit_length(small) == length) {
        const u128 half = u128{1} << (k - 1);
        const std::uint64_t down = static_cast<std::uint64_t>((small + half - 1) >> k);
        const std::uint64_t up = static_cast<std::uint64_t>((large + half) >> k);
        if (down != up) {
            return false;
        }
        // up is in [2^52, 2^53]; at 2^53 the biased exponent's carry out of the significand
        // field makes the pattern the next power of two's.
        bits = (static_cast<std::uint64_t>(52 + k + scale + 1023) << 52) +
               (up - (std::uint64_t{1} << 52));
    } else {
        bits = nearest_bits(small, scale);
        if (bits != nearest_bits(large, scale)) {
            return false;
        }
    }
    const std::uint64_t with_sign = bits | sign;
    std::memcpy(&out, &with_sign, sizeof out);
    return true;
}

} // namespace judge::fixed
