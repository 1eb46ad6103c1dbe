// Conversion of floating coordinates to whole pixels: truncation towards zero.
#pragma once

#include <cmath>
#include <limits>

namespace rollvex {

// Truncates towards zero. Values beyond the int range (a far-off point, a huge zoom) saturate
// and NaN becomes 0, so no coordinate conversion is ever undefined.
inline int trunc_pixel(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

} // namespace rollvex
