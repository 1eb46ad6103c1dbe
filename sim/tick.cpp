// The fixed-step tick and the trail of recent positions.
#include "sim/tick.h"

#include <algorithm>

#include "sim/physics.h"

namespace rollvex {

void trail_append(Trail& trail, TrailPoint point) {
    if (trail.count == trail_capacity) {
        std::copy(trail.points + 1, trail.points + trail_capacity, trail.points);
        trail.count = trail_capacity - 1;
    }
    trail.points[trail.count] = point;
    ++trail.count;
}

void tick(AppState& state) {
    step_car(state, tick_seconds);
    trail_append(state.trail, TrailPoint{state.car.position.x, state.car.position.y});
}

} // namespace rollvex
