// The lane functions behind pointers, this translation unit built for AVX-512 (only where the
// build defines ROLLVEX_LANES_X86_BUILDS and gives it the instruction set).
#include "numerics/trig_lanes.h"

#if ROLLVEX_LANES_X86

namespace rollvex::cr::detail {

void sincos_lanes_avx512(const double* x, double* sin, double* cos) {
    sincos_of_array(x, sin, cos);
}

void atan2_lanes_avx512(const double* y, const double* x, double* angle) {
    atan2_of_array(y, x, angle);
}

} // namespace rollvex::cr::detail

#endif
