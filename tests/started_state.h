// The state the tests start from: zeroed as at process start, then initialised as at window
// creation, on the heap (a state with its trail is some 1.7 kB).
#pragma once

#include <memory>

#include "sim/state.h"

using namespace rollvex;

inline std::unique_ptr<AppState> started_state() {
    return std::make_unique<AppState>(make_started_state());
}

// A car in a turn under throttle with every item of the picture on: after 199 timer events the
// trail is full, both axles show slip crosses and the axle lines are drawn. The switches are set
// directly, as the key handler clears them on any other key.
inline void start_full_picture(AppState& state) {
    init_state(state);
    state.car.throttle = 60;
    state.car.steer_angle = 0.2f;
    state.front_slip = true;
    state.rear_slip = true;
    state.show_axle_lines = true;
}
