// 32-bit integer arithmetic that wraps as the platform's drawing code computes it (two's
// complement, no trap), so that sums of extreme coordinates give the same results here.
#pragma once

#include <cstdint>

namespace rollvex {

inline int wrap_add(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int wrap_sub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline int wrap_mul(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline int wrap_neg(int a) {
    return static_cast<int>(0u - static_cast<std::uint32_t>(a));
}
// The magnitude, with INT_MIN staying INT_MIN.
inline int wrap_abs(int a) {
    return a < 0 ? wrap_neg(a) : a;
}

// 64-bit products and sums that wrap.
inline std::int64_t wrap_add64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t wrap_mul64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

} // namespace rollvex
