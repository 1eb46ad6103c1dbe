// The single-track tyre model. Stored state is single precision while the trigonometry, the
// slip angles and the angular acceleration are double; every conversion below is placed where
// the model rounds, because the panel shows the results down to the sign of a zero.
#include "sim/physics.h"

#include <algorithm>
#include <cmath>

#include "numerics/trig.h"

namespace rollvex {

namespace {

// The planet's, not the car's: a car file changes the load on an axle through its mass and
// load share.
constexpr double gravity = 9.8; // m/s^2

// Lateral force of one axle in N from its slip angle: linear, clamped, halved while slipping.
// The force opposes the slip; -(c * slip) rounds as (-c) * slip does. A slip angle of +0 gives
// -0: the clamp returns n itself inside the limits and keeps the sign.
float lateral_force(const CarType& type, double slip, double cornering, double axle_load,
                    bool slipping) {
    float n = static_cast<float>(-(cornering * slip));
    n = std::min(type.lateral_limit, n);
    n = std::max(-type.lateral_limit, n);
    float force = static_cast<float>(n * axle_load);
    if (slipping) {
        force = static_cast<float>(force * type.slipping_grip);
    }
    return force;
}

// Rolling resistance plus drag along one body axis, formed in double and rounded to single.
float resistance(const CarType& type, float speed) {
    double v = speed;
    return static_cast<float>(-(v * type.rolling_resistance + v * std::fabs(v) * type.drag));
}

} // namespace

void step_car(AppState& state, float dt) {
    Car& car = state.car;
    const CarType& type = state.car_type;
    StepReport& r = state.report;

    const cr::SinCos turn = cr::sincos(static_cast<double>(car.heading));
    const double s = turn.sin;
    const double k = turn.cos;
    const double delta = car.steer_angle;
    const cr::SinCos steer = cr::sincos(delta);

    // Body-frame speeds, rounded to single as soon as they are formed.
    const float u = static_cast<float>(car.velocity.x * s + car.velocity.y * k);
    const float w = static_cast<float>(car.velocity.x * k - car.velocity.y * s);
    r.forward_speed = u;
    r.lateral_speed = w;

    // Speed of either axle about the reference point (both sit half a wheelbase away).
    const double q = type.wheelbase * 0.5 * car.angular_velocity;
    // The speeds are widened from the report's single-precision fields, not from u and w: GCC 12
    // at -O2 forms u and w as one vector and, widening the local w, passed atan2 the unrounded
    // double of that lane (the physics tests see a sideslip off by a float rounding).
    if (u != 0.0f) {
        r.yaw_angle = cr::atan2(q, static_cast<double>(r.forward_speed));
        r.sideslip =
            cr::atan2(static_cast<double>(r.lateral_speed), static_cast<double>(r.forward_speed));
    } else {
        r.yaw_angle = 0.0;
        r.sideslip = 0.0;
    }
    r.slip_front = r.sideslip + r.yaw_angle - delta;
    r.slip_rear = r.sideslip - r.yaw_angle;

    const double weight = type.mass * gravity; // N
    const double load_front = weight * type.front_load_share;
    const double load_rear = weight * (1.0 - type.front_load_share);
    r.lateral_front =
        lateral_force(type, r.slip_front, type.cornering_front, load_front, state.front_slip);
    r.lateral_rear =
        lateral_force(type, r.slip_rear, type.cornering_rear, load_rear, state.rear_slip);

    // A car standing still counts as moving backwards, so the brake pushes it forwards.
    const float sigma = u > 0.0f ? 1.0f : -1.0f;
    float traction = (car.throttle - sigma * car.brake) * type.traction_per_unit;
    if (state.rear_slip) {
        traction = traction * type.slipping_grip; // the rear axle drives
    }

    const float resist_forward = resistance(type, u);
    const float resist_lateral = resistance(type, w);

    // The zero terms are the forward parts of the lateral forces and the lateral part of the
    // traction; they only decide that a total which comes out zero is a positive zero.
    r.force_x = static_cast<float>(((steer.sin * 0.0 + traction) + 0.0) + resist_forward);
    r.force_y =
        static_cast<float>(((steer.cos * r.lateral_front + 0.0) + r.lateral_rear) + resist_lateral);

    // The front force enters the torque without the cos(delta) factor.
    const float torque =
        type.cg_to_front_axle * r.lateral_front - type.cg_to_rear_axle * r.lateral_rear;
    r.torque = torque;

    const float accel_forward = r.force_x / type.mass;
    const float accel_lateral = r.force_y / type.mass;
    const double angular_accel = r.torque / type.inertia;

    const float accel_x = static_cast<float>(accel_lateral * k + accel_forward * s);
    const float accel_y = static_cast<float>(accel_forward * k - accel_lateral * s);

    // Semi-implicit Euler: the position moves with the new velocity, the heading with the new
    // yaw rate. Only the yaw-rate update is formed in double.
    car.velocity.x += dt * accel_x;
    car.velocity.y += dt * accel_y;
    car.position.x += dt * car.velocity.x;
    car.position.y += dt * car.velocity.y;
    car.angular_velocity =
        static_cast<float>(static_cast<double>(dt) * angular_accel + car.angular_velocity);
    car.heading += dt * car.angular_velocity;
}

} // namespace rollvex
