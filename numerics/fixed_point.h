// Signed fixed-point numbers of many 64-bit limbs for the slow path: one integer limb and
// `frac` fraction limbs, so a unit (the last bit) is 2^(-64 frac). Sums are exact, products
// and quotients by small integers truncate (an error below one unit).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rollvex::cr::detail {

// The slow path's highest precision has 24 fraction limbs.
constexpr int max_fraction_limbs = 24;

// A short little-endian limb array held in place: the slow path makes many temporaries.
class Limbs {
  public:
    Limbs() = default;
    Limbs(std::size_t n, std::uint64_t v) { assign(n, v); }
    // Copies only the limbs in use: most numbers are far shorter than the capacity.
    Limbs(const Limbs& other) : count_(other.count_) {
        for (std::size_t i = 0; i < count_; ++i) {
            words_[i] = other.words_[i];
        }
    }
    Limbs& operator=(const Limbs& other) {
        count_ = other.count_;
        for (std::size_t i = 0; i < count_; ++i) {
            words_[i] = other.words_[i];
        }
        return *this;
    }
    void assign(std::size_t n, std::uint64_t v) {
        count_ = n;
        for (std::size_t i = 0; i < n; ++i) {
            words_[i] = v;
        }
    }
    std::size_t size() const { return count_; }
    std::uint64_t& operator[](std::size_t i) { return words_[i]; }
    std::uint64_t operator[](std::size_t i) const { return words_[i]; }
    std::uint64_t& back() { return words_[count_ - 1]; }
    std::uint64_t* data() { return words_.data(); }
    const std::uint64_t* data() const { return words_.data(); }
    std::uint64_t* begin() { return words_.data(); }
    std::uint64_t* end() { return words_.data() + count_; }

  private:
    std::array<std::uint64_t, 2 * (max_fraction_limbs + 1)> words_; // the first count_ are set
    std::size_t count_ = 0;
};

struct Fixed {
    Limbs limbs; // little-endian; limbs.back() is the integer part
    bool negative = false;
    int frac() const { return static_cast<int>(limbs.size()) - 1; }
};

Fixed fixed_zero(int frac);
Fixed fixed_one(int frac);
// `units` units of 2^(-64 frac).
Fixed fixed_units(std::uint64_t units, int frac);
// x truncated towards zero to the unit; |x| < 2^64.
Fixed fixed_from_double(double x, int frac);
// integer + 0.b1 b2 b3 ... from a most-significant-first table of fraction bits, truncated.
Fixed fixed_from_bits(std::uint64_t integer, const std::uint64_t* fraction_words, int frac);

Fixed negate(Fixed a);
Fixed add(const Fixed& a, const Fixed& b);
Fixed sub(const Fixed& a, const Fixed& b);
Fixed mul(const Fixed& a, const Fixed& b);
Fixed mul_small(const Fixed& a, std::uint32_t k);
Fixed div_small(const Fixed& a, std::uint32_t k);

bool is_zero(const Fixed& a);
// The position p of the highest set bit (|a| in [2^p, 2^(p+1))); a very negative p for zero.
int top_bit(const Fixed& a);
// The double nearest a (ties to even), for values in the normal range or zero.
double to_double_nearest(const Fixed& a);

} // namespace rollvex::cr::detail
