// %.9g and %.17g through snprintf, for a C++ library without floating-point std::to_chars. The
// C library's conversion is exact (big-number decimal digits, rounded to nearest even), so the
// text is the same as to_chars gives; the CSV comparison with the native tool checks it. The
// only locale there is "C", so the point is always '.'.
#include "drive/number_format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rollvex {

char* format_single(char* out, float value) {
    return out + std::snprintf(out, number_max, "%.9g", static_cast<double>(value));
}

char* format_double(char* out, double value) {
    return out + std::snprintf(out, number_max, "%.17g", value);
}

namespace {

// The shortest form as std::to_chars writes it: the fewest significant digits that read back
// (found with %.Ne), then the shorter of the fixed and the scientific forms of those digits,
// the fixed one on a tie (100000, 1e+20, 0.001, 1e-05).
template <typename T> char* shortest(char* out, T value, int most_digits) {
    char sci[number_max];
    int length = 0;
    for (int precision = 0; precision < most_digits; ++precision) {
        length = std::snprintf(sci, sizeof sci, "%.*e", precision, static_cast<double>(value));
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(sci, nullptr))
                                                  : static_cast<T>(std::strtod(sci, nullptr));
        if (back == value) {
            break;
        }
    }
    // sci is [-]d[.ddd]e(+|-)XX: the digits without the point, and the decimal exponent.
    const char* p = sci;
    std::string sign;
    if (*p == '-') {
        sign = "-";
        ++p;
    }
    const char* e = std::strchr(p, 'e');
    std::string digits;
    for (const char* c = p; c < e; ++c) {
        if (*c != '.') {
            digits += *c;
        }
    }
    const int exponent = std::atoi(e + 1);
    const int n = static_cast<int>(digits.size());
    std::string fixed;
    if (exponent >= n - 1) {
        fixed = digits + std::string(static_cast<std::size_t>(exponent - n + 1), '0');
    } else if (exponent >= 0) {
        const std::size_t point = static_cast<std::size_t>(exponent) + 1;
        fixed = digits.substr(0, point) + "." + digits.substr(point);
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const std::string scientific(p, static_cast<std::size_t>(sci + length - p));
    const std::string& text = fixed.size() <= scientific.size() ? fixed : scientific;
    const std::string all = sign + text;
    return std::copy(all.begin(), all.end(), out);
}

} // namespace

char* format_shortest(char* out, float value) {
    return shortest(out, value, 9);
}

char* format_shortest(char* out, double value) {
    return shortest(out, value, 17);
}

// strtof rounds correctly too; it also takes leading space, '+' and hex forms, which from_chars
// refuses, and it reports a subnormal result as out of range, which from_chars accepts.
std::from_chars_result read_single(const char* first, const char* last, float& value) {
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+') {
        return {first, std::errc::invalid_argument};
    }
    const std::string text(first, last);
    const char* start = text.c_str();
    const std::size_t digits_from = text[0] == '-' ? 1 : 0;
    if (text.size() > digits_from + 1 && text[digits_from] == '0' &&
        (text[digits_from + 1] == 'x' || text[digits_from + 1] == 'X')) {
        // from_chars reads the "0" and stops at the x.
        value = text[0] == '-' ? -0.0f : 0.0f;
        return {first + digits_from + 1, std::errc()};
    }
    char* end = nullptr;
    errno = 0;
    const float read = std::strtof(start, &end);
    if (end == start) {
        return {first, std::errc::invalid_argument};
    }
    const char* stop = first + (end - start);
    if (errno == ERANGE && (read == 0.0f || std::isinf(read))) {
        return {stop, std::errc::result_out_of_range};
    }
    value = read;
    return {stop, std::errc()};
}

} // namespace rollvex
