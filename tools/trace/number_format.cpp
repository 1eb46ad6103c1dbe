// %.9g and %.17g without snprintf. std::to_chars with a precision is defined to give printf's
// text; for single precision a faster path in double arithmetic covers the usual magnitudes
// and hands every case it cannot decide with certainty to to_chars.
#include "tools/trace/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int single_digits = 9;  // significant digits that make a float read back exactly
constexpr int double_digits = 17; // the same for a double

// Powers of ten that a double holds exactly: up to 10^22 (5^22 < 2^53).
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int max_exact_pow10 = 22;

// |v| * 10^k with one rounding: k is within the exact powers.
double scale_by_pow10(double v, int k) {
    return k >= 0 ? v * exact_pow10[k] : v / exact_pow10[-k];
}

char* slow_single(char* out, float value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, single_digits)
        .ptr;
}

// The nine significant digits d of |value| and the decimal exponent x of the first one, so
// that |value| rounds to d * 10^(x - 8) with ties to even, as printf rounds. False when the
// value is outside the fast path or too close to a tie for double arithmetic to decide.
//
// The product s = |value| * 10^(8 - x) is one correctly rounded double operation on exact
// operands, and s < 10^9 < 2^30, so its error is below 10^9 * 2^-53 < 1.2e-7. A fraction of
// s more than 1e-6 away from one half therefore lies on the same side of it as the exact one.
bool nine_digits(float value, std::uint32_t& digits, int& exponent) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    int biased = static_cast<int>((bits >> 23) & 0xFFu);
    if (biased == 0 || biased == 0xFF) {
        return false; // zero, subnormal, infinity or NaN
    }
    int e2 = biased - 127;
    // |value| lies in [2^e2, 2^(e2+1)), so its decimal exponent is floor(e2 * log10 2) or one
    // more (the product is never near a whole number for these e2, except 0 at e2 = 0).
    int x = static_cast<int>(std::floor(e2 * 0.30102999566398120));
    double a = std::fabs(static_cast<double>(value));
    for (int attempt = 0; attempt < 2; ++attempt) {
        int k = single_digits - 1 - x;
        if (k > max_exact_pow10 || k < -max_exact_pow10) {
            return false;
        }
        double s = scale_by_pow10(a, k);
        if (s >= 1e9) {
            ++x;
            continue;
        }
        if (s < 1e8) {
            return false; // the estimate was too high: not expected, left to to_chars
        }
        double whole = std::floor(s);
        double fraction = s - whole; // exact: s has fewer than 53 bits above the point
        if (std::fabs(fraction - 0.5) < 1e-6) {
            return false;
        }
        std::uint32_t d = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
        if (d == 1000000000u) { // rounded up to the next power of ten
            d = 100000000u;
            ++x;
        }
        digits = d;
        exponent = x;
        return true;
    }
    return false;
}

// %g's layout of nine digits: fixed for exponents -4 ... 8, else d.ddde+XX; trailing zeros of
// the fraction and a bare point are dropped.
char* write_general(char* out, bool negative, std::uint32_t digits, int exponent) {
    char d[single_digits];
    for (int i = single_digits - 1; i >= 0; --i) {
        d[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int n = single_digits;
    while (n > 1 && d[n - 1] == '0') {
        --n;
    }
    if (negative) {
        *out++ = '-';
    }
    if (exponent < -4 || exponent >= single_digits) {
        *out++ = d[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, d + 1, static_cast<std::size_t>(n - 1));
            out += n - 1;
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        int e = exponent < 0 ? -exponent : exponent;
        if (e >= 100) {
            *out++ = static_cast<char>('0' + e / 100);
        }
        *out++ = static_cast<char>('0' + e / 10 % 10);
        *out++ = static_cast<char>('0' + e % 10);
    } else if (exponent >= 0) {
        int whole = exponent + 1;
        std::memcpy(out, d, static_cast<std::size_t>(whole));
        out += whole;
        if (n > whole) {
            *out++ = '.';
            std::memcpy(out, d + whole, static_cast<std::size_t>(n - whole));
            out += n - whole;
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i) {
            *out++ = '0';
        }
        std::memcpy(out, d, static_cast<std::size_t>(n));
        out += n;
    }
    return out;
}

} // namespace

char* format_single(char* out, float value) {
    std::uint32_t digits = 0;
    int exponent = 0;
    if (!nine_digits(value, digits, exponent)) {
        return slow_single(out, value);
    }
    return write_general(out, std::signbit(value), digits, exponent);
}

char* format_double(char* out, double value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, double_digits)
        .ptr;
}
