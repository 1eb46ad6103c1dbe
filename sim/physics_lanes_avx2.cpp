// The lane step built for AVX2 (only where the build defines ROLLVEX_LANES_X86_BUILDS and
// gives this translation unit the instruction set).
#include "sim/physics_lanes_group.h"

#if ROLLVEX_LANES_X86

namespace rollvex {

void step_cars_avx2(AppState* const* cars, float dt) {
    step_group(cars, dt);
}

} // namespace rollvex

#endif
