// Start-up and reset of the shared state.
#include "sim/state.h"

namespace rollvex {

void load_default_car_type(CarType& type) {
    type.wheelbase = 2.0f;
    type.cg_to_front_axle = 1.0f;
    type.cg_to_rear_axle = 1.0f;
    type.mass = 1500.0f;
    type.inertia = 1500.0f;
    type.body_length = 3.0f;
    type.body_width = 1.5f;
    type.wheel_length = 0.7f;
    type.wheel_width = 0.3f;
    type.front_load_share = 0.5;
    type.cornering_front = 5.0;
    type.cornering_rear = 5.2; // a little stiffer: the car tends to understeer
    type.lateral_limit = 2.0f;
    type.traction_per_unit = 100.0f;
    type.rolling_resistance = 30.0;
    type.drag = 5.0;
    type.slipping_grip = 0.5f;
}

CarType default_car_type() {
    CarType type;
    load_default_car_type(type);
    return type;
}

// The motion of the car, shared by start-up and reset (the brake is not part of it).
static void stop_car_at_origin(AppState& state) {
    Car& car = state.car;
    car.position = Vec2{};
    car.velocity = Vec2{};
    car.heading = 0.0f;
    car.angular_velocity = 0.0f;
    car.steer_angle = 0.0f;
    car.throttle = 0.0f;
    state.trail.count = 0;
}

void init_state(AppState& state) {
    state.scale = 20.0f;
    load_default_car_type(state.car_type);
    stop_car_at_origin(state);
    state.car.brake = 0.0f;
}

AppState make_started_state(const CarType& car_type) {
    AppState state;
    init_state(state);
    state.car_type = car_type;
    return state;
}

void reset_car(AppState& state) {
    stop_car_at_origin(state);
}

} // namespace rollvex
