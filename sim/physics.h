// The physics step: a planar single-track tyre model integrated with semi-implicit Euler.
#pragma once

#include "sim/state.h"

namespace rollvex {

// Advances the car by dt seconds and rewrites state.report. Reads the car, its type and the
// slip switches; never changes the steering, throttle or brake.
void step_car(AppState& state, float dt);

} // namespace rollvex
