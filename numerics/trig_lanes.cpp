// The lane functions behind pointers, built for the baseline and for AVX-512, and which of
// the two the processor runs.
#include "numerics/trig_lanes.h"

#include <cstring>

namespace rollvex {

namespace lanes {

bool isa_available(Isa isa) {
#if ROLLVEX_LANES_AVX512
    return isa == Isa::baseline ||
           (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw"));
#else
    return isa == Isa::baseline;
#endif
}

Isa best_isa() {
    static const Isa best = isa_available(Isa::avx512) ? Isa::avx512 : Isa::baseline;
    return best;
}

} // namespace lanes

namespace cr {

namespace {

ROLLVEX_LANE_INLINE lanes::Doubles loaded(const double* v) {
    lanes::Doubles out;
    std::memcpy(&out, v, sizeof out);
    return out;
}

ROLLVEX_LANE_INLINE void stored(double* to, lanes::Doubles v) {
    std::memcpy(to, &v, sizeof v);
}

void sincos_baseline(const double* x, double* sin, double* cos) {
    const SinCosLanes sc = sincos(loaded(x));
    stored(sin, sc.sin);
    stored(cos, sc.cos);
}

void atan2_baseline(const double* y, const double* x, double* angle) {
    stored(angle, atan2(loaded(y), loaded(x)));
}

#if ROLLVEX_LANES_AVX512
ROLLVEX_TARGET_AVX512 void sincos_avx512(const double* x, double* sin, double* cos) {
    const SinCosLanes sc = sincos(loaded(x));
    stored(sin, sc.sin);
    stored(cos, sc.cos);
}

ROLLVEX_TARGET_AVX512 void atan2_avx512(const double* y, const double* x, double* angle) {
    stored(angle, atan2(loaded(y), loaded(x)));
}
#endif

} // namespace

void sincos_lanes(const double* x, double* sin, double* cos, lanes::Isa isa) {
#if ROLLVEX_LANES_AVX512
    if (isa == lanes::Isa::avx512) {
        sincos_avx512(x, sin, cos);
        return;
    }
#endif
    (void)isa;
    sincos_baseline(x, sin, cos);
}

void atan2_lanes(const double* y, const double* x, double* angle, lanes::Isa isa) {
#if ROLLVEX_LANES_AVX512
    if (isa == lanes::Isa::avx512) {
        atan2_avx512(y, x, angle);
        return;
    }
#endif
    (void)isa;
    atan2_baseline(y, x, angle);
}

} // namespace cr
} // namespace rollvex
