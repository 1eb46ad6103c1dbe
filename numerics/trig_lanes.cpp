// The lane functions behind pointers in the baseline build, the choice of the AVX2 and AVX-512
// builds (trig_lanes_avx2.cpp, trig_lanes_avx512.cpp) where the processor has them, and which
// builds it can run.
#include "numerics/trig_lanes.h"

namespace rollvex {

namespace lanes {

bool isa_available(Isa isa) {
#if ROLLVEX_LANES_X86
    switch (isa) {
    case Isa::baseline:
        return true;
    case Isa::avx2:
        return __builtin_cpu_supports("avx2");
    case Isa::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return isa == Isa::baseline;
#endif
}

Isa best_isa() {
    static const Isa best = isa_available(Isa::avx512) ? Isa::avx512
                            : isa_available(Isa::avx2) ? Isa::avx2
                                                       : Isa::baseline;
    return best;
}

} // namespace lanes

namespace cr {

namespace {

void sincos_baseline(const double* x, double* sin, double* cos) {
    detail::sincos_of_array(x, sin, cos);
}

void atan2_baseline(const double* y, const double* x, double* angle) {
    detail::atan2_of_array(y, x, angle);
}

} // namespace

void sincos_lanes(const double* x, double* sin, double* cos, lanes::Isa isa) {
#if ROLLVEX_LANES_X86
    if (isa == lanes::Isa::avx512) {
        detail::sincos_lanes_avx512(x, sin, cos);
        return;
    }
    if (isa == lanes::Isa::avx2) {
        detail::sincos_lanes_avx2(x, sin, cos);
        return;
    }
#endif
    (void)isa;
    sincos_baseline(x, sin, cos);
}

void atan2_lanes(const double* y, const double* x, double* angle, lanes::Isa isa) {
#if ROLLVEX_LANES_X86
    if (isa == lanes::Isa::avx512) {
        detail::atan2_lanes_avx512(y, x, angle);
        return;
    }
    if (isa == lanes::Isa::avx2) {
        detail::atan2_lanes_avx2(y, x, angle);
        return;
    }
#endif
    (void)isa;
    atan2_baseline(y, x, angle);
}

} // namespace cr
} // namespace rollvex
