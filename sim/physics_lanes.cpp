// The lane step's baseline build, the choice of its AVX2 or AVX-512 build where the processor
// has it, and whether stepping in lanes pays.
#include "sim/physics_lanes.h"

#include "sim/physics_lanes_group.h"

namespace rollvex {

namespace {

void step_baseline(AppState* const* cars, float dt) {
    step_group(cars, dt);
}

} // namespace

void step_cars_in_lanes(AppState* const* cars, float dt, lanes::Isa isa) {
#if ROLLVEX_LANES_X86
    if (isa == lanes::Isa::avx512) {
        step_cars_avx512(cars, dt);
        return;
    }
    if (isa == lanes::Isa::avx2) {
        step_cars_avx2(cars, dt);
        return;
    }
#endif
    (void)isa;
    step_baseline(cars, dt);
}

bool lanes_step_faster() {
    return lanes::best_isa() != lanes::Isa::baseline;
}

void step_cars_in_lanes(AppState* const* cars, float dt) {
    step_cars_in_lanes(cars, dt, lanes::best_isa());
}

} // namespace rollvex
