// 64 x 64 -> 128-bit unsigned products from 32-bit halves, for compilers without a 128-bit type.
#pragma once

#include <cstdint>

namespace rollvex::cr::detail {

struct Wide {
    std::uint64_t hi;
    std::uint64_t lo;
};

inline Wide mul_wide(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xffffffffu;
    const std::uint64_t a0 = a & mask, a1 = a >> 32;
    const std::uint64_t b0 = b & mask, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    // The middle column: at most 3 * (2^32 - 1), no overflow.
    const std::uint64_t mid = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    const std::uint64_t lo = (mid << 32) | (p00 & mask);
    const std::uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return {hi, lo};
}

// The 64 bits of a little-endian limb array starting at bit `pos` (limbs beyond `count` read 0).
inline std::uint64_t bits_at(const std::uint64_t* limbs, int count, int pos) {
    const int word = pos / 64;
    const int shift = pos % 64;
    const std::uint64_t low = word < count ? limbs[word] : 0;
    if (shift == 0) {
        return low;
    }
    const std::uint64_t high = word + 1 < count ? limbs[word + 1] : 0;
    return (low >> shift) | (high << (64 - shift));
}

// 64 bits of a most-significant-first bit table, starting after its first `skip` bits.
inline std::uint64_t table_bits(const std::uint64_t* table, int skip) {
    const int word = skip / 64;
    const int shift = skip % 64;
    if (shift == 0) {
        return table[word];
    }
    return (table[word] << shift) | (table[word + 1] >> (64 - shift));
}

} // namespace rollvex::cr::detail
