// The physics step of a group of cars in lanes, for the batch: each car comes out byte for byte
// as step_car leaves it.
#pragma once

#include "numerics/lanes.h"
#include "sim/state.h"

namespace rollvex {

// Advances the lanes::width cars (distinct states, each with its own type and switches) by dt
// seconds, as step_car(*cars[i], dt) does each.
// In the widest build of the lane code the processor runs; the builds give the same bits.
void step_cars_in_lanes(AppState* const* cars, float dt);
void step_cars_in_lanes(AppState* const* cars, float dt, lanes::Isa isa);

// Whether a group is stepped faster in lanes than car by car on this processor: in the AVX2
// and AVX-512 builds. The baseline build splits each group into narrower pieces and spills;
// measured, a car-step there took 1.2 to 4.7 times step_car's. The AVX2 build's took 0.41 to
// 0.44 of step_car's on steered drives (1.4 times on a straight one, where step_car's
// trigonometry takes its quick paths).
bool lanes_step_faster();

} // namespace rollvex
