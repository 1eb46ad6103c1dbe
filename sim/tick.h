// The simulation's unit of progress: one fixed step and one trail point per timer event.
#pragma once

#include "sim/state.h"

namespace rollvex {

// Fixed step of every tick, s. The timer asks for 16 ms, so simulated time runs slower.
constexpr float tick_seconds = 0.01f;

// Appends a point, dropping the oldest once the trail holds trail_capacity points.
void trail_append(Trail& trail, TrailPoint point);

// One step_car of tick_seconds, then the car's new position appended to the trail.
void tick(AppState& state);

} // namespace rollvex
