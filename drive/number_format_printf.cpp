// %.9g and %.17g through snprintf, for a C++ library without floating-point std::to_chars. The
// C library's conversion is exact (big-number decimal digits, rounded to nearest even), so the
// text is the same as to_chars gives; the CSV comparison with the native tool checks it. The
// only locale there is "C", so the point is always '.'.
#include "drive/number_format.h"

#include <cstdio>
#include <cstdlib>

namespace rollvex {

char* format_single(char* out, float value) {
    return out + std::snprintf(out, number_max, "%.9g", static_cast<double>(value));
}

char* format_double(char* out, double value) {
    return out + std::snprintf(out, number_max, "%.17g", value);
}

// The fewest %g digits that read back: the same digits as the shortest form, which may be
// written the other way (1e+05 for 100000).
char* format_shortest(char* out, float value) {
    int length = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        length = std::snprintf(out, number_max, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(out, nullptr) == value) {
            break;
        }
    }
    return out + length;
}

char* format_shortest(char* out, double value) {
    int length = 0;
    for (int digits = 1; digits <= 17; ++digits) {
        length = std::snprintf(out, number_max, "%.*g", digits, value);
        if (std::strtod(out, nullptr) == value) {
            break;
        }
    }
    return out + length;
}

} // namespace rollvex
