// The physics step of a group of cars in lanes, for the batch: each car comes out byte for byte
// as step_car leaves it.
#pragma once

#include "numerics/lanes.h"
#include "sim/state.h"

namespace rollvex {

// Advances the lanes::width cars (distinct states, each with its own type and switches) by dt
// seconds, as step_car(*cars[i], dt) does each.
void step_cars_in_lanes(AppState* const* cars, float dt);

} // namespace rollvex
