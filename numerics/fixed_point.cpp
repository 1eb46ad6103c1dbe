// Arithmetic on the slow path's fixed-point numbers: magnitudes in limbs with a sign beside.
#include "numerics/fixed_point.h"

#include "numerics/bits.h"
#include "numerics/wide_mul.h"

namespace rollvex::cr::detail {
namespace {

constexpr int zero_top_bit = -100000;

int compare_magnitude(const Fixed& a, const Fixed& b) {
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) {
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
    }
    return 0;
}

Limbs add_magnitudes(const Fixed& a, const Fixed& b) {
    Limbs out(a.limbs.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t s = a.limbs[i] + b.limbs[i];
        const std::uint64_t c1 = s < a.limbs[i] ? 1 : 0;
        out[i] = s + carry;
        carry = c1 + (out[i] < s ? 1 : 0);
    }
    return out;
}

// |a| - |b| for |a| >= |b|.
Limbs sub_magnitudes(const Fixed& a, const Fixed& b) {
    Limbs out(a.limbs.size(), 0);
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t d = a.limbs[i] - b.limbs[i];
        const std::uint64_t b1 = a.limbs[i] < b.limbs[i] ? 1 : 0;
        out[i] = d - borrow;
        borrow = b1 + (d < borrow ? 1 : 0);
    }
    return out;
}

Fixed signed_sum(const Fixed& a, const Fixed& b, bool b_negative) {
    Fixed out;
    if (a.negative == b_negative) {
        out.limbs = add_magnitudes(a, b);
        out.negative = a.negative;
    } else if (compare_magnitude(a, b) >= 0) {
        out.limbs = sub_magnitudes(a, b);
        out.negative = a.negative;
    } else {
        out.limbs = sub_magnitudes(b, a);
        out.negative = b_negative;
    }
    if (is_zero(out)) {
        out.negative = false;
    }
    return out;
}

} // namespace

Fixed fixed_zero(int frac) {
    Fixed f;
    f.limbs.assign(static_cast<std::size_t>(frac) + 1, 0);
    return f;
}

Fixed fixed_one(int frac) {
    Fixed f = fixed_zero(frac);
    f.limbs.back() = 1;
    return f;
}

Fixed fixed_units(std::uint64_t units, int frac) {
    Fixed f = fixed_zero(frac);
    f.limbs[0] = units;
    return f;
}

Fixed fixed_from_double(double x, int frac) {
    Fixed f = fixed_zero(frac);
    if (x == 0.0) {
        return f;
    }
    const IntegerForm form = integer_form(x);
    const int n = frac + 1;
    // Bit 0 of m lands at bit position e + 64 frac of the limbs.
    const int pos = form.e + 64 * frac;
    if (pos >= 0) {
        const int word = pos / 64;
        const int shift = pos % 64;
        if (word < n) {
            f.limbs[static_cast<std::size_t>(word)] = form.m << shift;
        }
        if (shift != 0 && word + 1 < n) {
            f.limbs[static_cast<std::size_t>(word) + 1] = form.m >> (64 - shift);
        }
    } else if (pos > -64) {
        f.limbs[0] = form.m >> (-pos);
    }
    f.negative = sign_of(x);
    return f;
}

Fixed fixed_from_bits(std::uint64_t integer, const std::uint64_t* fraction_words, int frac) {
    Fixed f = fixed_zero(frac);
    f.limbs[static_cast<std::size_t>(frac)] = integer;
    for (int i = 0; i < frac; ++i) {
        f.limbs[static_cast<std::size_t>(frac - 1 - i)] = fraction_words[i];
    }
    return f;
}

Fixed negate(Fixed a) {
    if (!is_zero(a)) {
        a.negative = !a.negative;
    }
    return a;
}

Fixed add(const Fixed& a, const Fixed& b) {
    return signed_sum(a, b, b.negative);
}

Fixed sub(const Fixed& a, const Fixed& b) {
    return signed_sum(a, b, !b.negative);
}

Fixed mul(const Fixed& a, const Fixed& b) {
    const std::size_t n = a.limbs.size();
    const std::size_t frac = n - 1;
    Limbs prod(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (a.limbs[i] == 0) {
            continue;
        }
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Wide p = mul_wide(a.limbs[i], b.limbs[j]);
            const std::uint64_t s = prod[i + j] + p.lo;
            const std::uint64_t c1 = s < p.lo ? 1 : 0;
            const std::uint64_t s2 = s + carry;
            const std::uint64_t c2 = s2 < s ? 1 : 0;
            prod[i + j] = s2;
            carry = p.hi + c1 + c2;
        }
        prod[i + n] = carry;
    }
    Fixed out;
    out.limbs.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        out.limbs[i] = prod[frac + i];
    }
    out.negative = a.negative != b.negative && !is_zero(out);
    return out;
}

Fixed mul_small(const Fixed& a, std::uint32_t k) {
    Fixed out = a;
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : out.limbs) {
        const Wide p = mul_wide(limb, k);
        limb = p.lo + carry;
        carry = p.hi + (limb < p.lo ? 1 : 0);
    }
    out.negative = a.negative && !is_zero(out);
    return out;
}

Fixed div_small(const Fixed& a, std::uint32_t k) {
    Fixed out = a;
    std::uint64_t rem = 0; // < k < 2^32, so rem * 2^32 + 32 bits fits in 64
    for (std::size_t i = out.limbs.size(); i-- > 0;) {
        const std::uint64_t limb = out.limbs[i];
        const std::uint64_t high = (rem << 32) | (limb >> 32);
        const std::uint64_t qh = high / k;
        rem = high % k;
        const std::uint64_t low = (rem << 32) | (limb & 0xffffffffu);
        const std::uint64_t ql = low / k;
        rem = low % k;
        out.limbs[i] = (qh << 32) | ql;
    }
    out.negative = a.negative && !is_zero(out);
    return out;
}

bool is_zero(const Fixed& a) {
    for (std::size_t i = 0; i < a.limbs.size(); ++i) {
        if (a.limbs[i] != 0) {
            return false;
        }
    }
    return true;
}

int top_bit(const Fixed& a) {
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        std::uint64_t limb = a.limbs[i];
        if (limb != 0) {
            int bit = 63;
            while ((limb >> bit) == 0) {
                --bit;
            }
            return static_cast<int>(i) * 64 + bit - 64 * a.frac();
        }
    }
    return zero_top_bit;
}

double to_double_nearest(const Fixed& a) {
    if (is_zero(a)) {
        return 0.0;
    }
    const int n = static_cast<int>(a.limbs.size());
    const int top = top_bit(a) + 64 * a.frac(); // bit index within the limbs
    std::uint64_t window = 0;                   // bits top .. top-63
    bool sticky = false;
    if (top >= 63) {
        const int low = top - 63;
        window = bits_at(a.limbs.data(), n, low);
        const int word = low / 64;
        for (int i = 0; i < word && !sticky; ++i) {
            sticky = a.limbs[static_cast<std::size_t>(i)] != 0;
        }
        const int shift = low % 64;
        if (!sticky && shift != 0) {
            sticky = (a.limbs[static_cast<std::size_t>(word)] << (64 - shift)) != 0;
        }
    } else {
        window = a.limbs[0] << (63 - top);
    }
    std::uint64_t m = window >> 11;
    const bool round_bit = ((window >> 10) & 1) != 0;
    const bool rest = (window & 0x3ff) != 0 || sticky;
    int exponent = top - 64 * a.frac() - 52; // weight of m's last bit
    if (round_bit && (rest || (m & 1) != 0)) {
        ++m;
        if (m == (std::uint64_t{1} << 53)) {
            m >>= 1;
            ++exponent;
        }
    }
    const double v = scale(static_cast<double>(m), exponent);
    return a.negative ? -v : v;
}

} // namespace rollvex::cr::detail
