// Car states from real drives, reached through the key handler as a driver's keys reach them:
// straight at full throttle, at a reachable steering angle, at full lock, and drifting (full
// lock with the rear slip switch on). The benchmarks time and sample the model in these.
#pragma once

#include <memory>
#include <vector>

#include "controls/keys.h"
#include "sim/physics.h"
#include "sim/state.h"
#include "sim/tick.h"

namespace rollvex {

enum class Drive { straight, steered, full_lock, drift };

// Key presses to the right from the centre: full lock is the ninth (about 9 pi/32), the
// steered drive three (about 3 pi/32).
constexpr int full_lock_presses = 9;
constexpr int steered_presses = 3;

inline void press(AppState& state, std::uint32_t key_code, int times) {
    for (int i = 0; i < times; ++i) {
        handle_key(state, key_code);
    }
}

// The state after `ticks` timer ticks of the drive (30 s by default: settled on its circle or
// line).
inline std::unique_ptr<AppState> driven_state(Drive drive, int ticks = 3000) {
    auto state = std::make_unique<AppState>(make_started_state());
    press(*state, key::up, 10); // full throttle
    if (drive == Drive::steered) {
        press(*state, key::right, steered_presses);
    } else if (drive == Drive::full_lock || drive == Drive::drift) {
        press(*state, key::right, full_lock_presses);
    }
    if (drive == Drive::drift) {
        handle_key(*state, key::del); // the rear slip switch, on until the next key
    }
    for (int i = 0; i < ticks; ++i) {
        tick(*state);
    }
    return state;
}

// The arguments of step_car's four calls, step after step: the sine-cosine of the heading and
// of the steering angle, the arc tangents of the yaw speed (half the wheelbase times the yaw
// rate) and of the lateral speed, each over the forward speed.
struct StepArguments {
    std::vector<double> heading, steer, yaw_speed, forward, lateral;
};

// Appends the arguments of the state's next step and takes it (the speeds are the step's own).
inline void record_step(AppState& state, StepArguments& a) {
    const Car& car = state.car;
    a.heading.push_back(car.heading);
    a.steer.push_back(car.steer_angle);
    a.yaw_speed.push_back(state.car_type.wheelbase * 0.5 * car.angular_velocity);
    step_car(state, tick_seconds);
    a.forward.push_back(state.report.forward_speed);
    a.lateral.push_back(state.report.lateral_speed);
}

inline const char* drive_name(Drive drive) {
    switch (drive) {
    case Drive::straight:
        return "straight";
    case Drive::steered:
        return "steered";
    case Drive::full_lock:
        return "full_lock";
    default:
        return "drift";
    }
}

} // namespace rollvex
