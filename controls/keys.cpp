// Key actions. The steering works in double precision on the stored single value, so eight
// steps leave it just below pi/4 and a ninth is still taken: it stops near +-9*pi/32.
#include "controls/keys.h"

namespace rollvex {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double steer_limit = pi / 4; // rad; the guard, not the reachable maximum
constexpr double steer_step = pi / 32; // rad per key event
constexpr float throttle_step = 10.0f; // per key event, 0 ... 100
constexpr float throttle_full = 100.0f;
constexpr float brake_full = 100.0f;
constexpr float scale_step = 1.0f; // pixels per metre per key event

void steer(Car& car, double direction) {
    car.steer_angle =
        static_cast<float>(static_cast<double>(car.steer_angle) + direction * steer_step);
}

// The key's own action; returns true only for Esc.
bool own_action(AppState& state, std::uint32_t key_code) {
    Car& car = state.car;
    switch (key_code) {
    case key::f1:
        state.show_axle_lines = true;
        break;
    case key::f2:
        state.show_axle_lines = false;
        break;
    case key::f12:
        reset_car(state);
        break;
    case key::up:
        if (car.throttle < throttle_full) {
            car.throttle += throttle_step;
        }
        break;
    case key::down:
        if (car.throttle >= throttle_step) {
            car.throttle -= throttle_step;
        }
        break;
    case key::left:
        if (static_cast<double>(car.steer_angle) > -steer_limit) {
            steer(car, -1.0);
        }
        break;
    case key::right:
        if (static_cast<double>(car.steer_angle) < steer_limit) {
            steer(car, 1.0);
        }
        break;
    case key::page_down:
        state.scale += scale_step;
        break;
    case key::page_up:
        state.scale -= scale_step;
        break;
    case key::escape:
        return true;
    default:
        break;
    }
    return false;
}

} // namespace

bool handle_key(AppState& state, std::uint32_t key_code) {
    if (key_code == key::shift) {
        // Shift holds the brake: nothing else happens, so its release does not let go.
        state.car.brake = brake_full;
        state.car.throttle = 0.0f;
        state.front_slip = false;
        state.rear_slip = false;
        return false;
    }
    const bool quit_requested = own_action(state, key_code);
    state.car.brake = 0.0f;
    state.front_slip = key_code == key::insert || key_code == key::space;
    state.rear_slip = key_code == key::del || key_code == key::space;
    return quit_requested;
}

} // namespace rollvex
