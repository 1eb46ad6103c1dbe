// The lane step's body, step_group, in an unnamed namespace: included by each build of the
// lane step (physics_lanes.cpp for the baseline, physics_lanes_avx2.cpp and
// physics_lanes_avx512.cpp), each in its own translation unit. step_car's operations for eight cars
// at once: the same IEEE operations in the same order, each rounding to single precision where
// step_car's does, so every lane's bits are the scalar step's. Comparisons and selects stand for
// step_car's branches and std::min/std::max (min(a, b) is b < a ? b : a, max(a, b) is a < b ? b :
// a), which decide the signed zeros.
#pragma once

#include "numerics/trig_lanes.h"
#include "sim/physics_lanes_columns.h"
#include "sim/state.h"

namespace rollvex {

// The AVX2 and AVX-512 builds of the step (physics_lanes_avx2.cpp, physics_lanes_avx512.cpp).
void step_cars_avx2(AppState* const* cars, float dt);
void step_cars_avx512(AppState* const* cars, float dt);

namespace {

using lanes::Doubles;
using lanes::FloatMask;
using lanes::Floats;
using lanes::Mask;
using lanes::rounded;
using lanes::splat;
using lanes::splat_float;
using lanes::widened;
using lanes::width;

constexpr double gravity = 9.8; // m/s^2, as in step_car

// lateral_force of step_car in lanes.
ROLLVEX_LANE_INLINE Floats lateral_force(const TypeLanes& type, Doubles slip, Doubles cornering,
                                         Doubles axle_load, FloatMask slipping) {
    Floats n = rounded(-(cornering * slip));
    n = n < type.lateral_limit ? n : type.lateral_limit;   // std::min(limit, n)
    n = -type.lateral_limit < n ? n : -type.lateral_limit; // std::max(-limit, n)
    const Floats force = rounded(widened(n) * axle_load);
    return slipping ? force * type.slipping_grip : force;
}

ROLLVEX_LANE_INLINE Floats resistance(const TypeLanes& type, Floats speed) {
    const Doubles v = widened(speed);
    return rounded(-(v * type.rolling_resistance + v * lanes::abs_of(v) * type.drag));
}

ROLLVEX_LANE_INLINE void step_group(AppState* const* cars, float dt) {
    const TypeLanes type = types_of(cars);
    Floats car[width];
    load_cars(cars, car);
    Floats px = car[pos_x];
    Floats py = car[pos_y];
    Floats vx = car[vel_x];
    Floats vy = car[vel_y];
    Floats heading = car[heading_column];
    Floats omega = car[omega_column];
    const Floats steer = car[steer_column];
    const Floats throttle = car[throttle_column];
    const Controls controls = controls_of(cars);
    const Floats brake = controls.brake;
    const FloatMask front_slip = controls.front_slip;
    const FloatMask rear_slip = controls.rear_slip;

    const cr::SinCosLanes turn = cr::sincos(widened(heading));
    const Doubles s = turn.sin;
    const Doubles k = turn.cos;
    const Doubles delta = widened(steer);
    const cr::SinCosLanes steer_sc = cr::sincos(delta);

    const Floats u = rounded(widened(vx) * s + widened(vy) * k);
    const Floats w = rounded(widened(vx) * k - widened(vy) * s);
    const Doubles q = widened(type.wheelbase) * 0.5 * widened(omega);
    // A car that stands still gets 0 for both angles; its lanes take atan2(0, 1), which the
    // lanes decide, in place of a call of the scalar function for (q, 0).
    const Mask moving = widened(u != 0.0f);
    const Doubles ud = lanes::select(moving, widened(u), splat(1.0));
    const Doubles yaw = lanes::select(moving, cr::atan2(q, ud), splat(0.0));
    const Doubles sideslip = lanes::select(
        moving, cr::atan2(lanes::select(moving, widened(w), splat(0.0)), ud), splat(0.0));
    const Doubles slip_front = sideslip + yaw - delta;
    const Doubles slip_rear = sideslip - yaw;

    const Doubles weight = widened(type.mass) * gravity;
    const Doubles load_front = weight * type.front_load_share;
    const Doubles load_rear = weight * (1.0 - type.front_load_share);
    const Floats lateral_front =
        lateral_force(type, slip_front, type.cornering_front, load_front, front_slip);
    const Floats lateral_rear =
        lateral_force(type, slip_rear, type.cornering_rear, load_rear, rear_slip);

    const Floats sigma = u > 0.0f ? splat_float(1.0f) : splat_float(-1.0f);
    Floats traction = (throttle - sigma * brake) * type.traction_per_unit;
    traction = rear_slip ? traction * type.slipping_grip : traction;

    const Floats resist_forward = resistance(type, u);
    const Floats resist_lateral = resistance(type, w);

    const Floats force_x =
        rounded(((steer_sc.sin * 0.0 + widened(traction)) + 0.0) + widened(resist_forward));
    const Floats force_y =
        rounded(((steer_sc.cos * widened(lateral_front) + 0.0) + widened(lateral_rear)) +
                widened(resist_lateral));
    const Floats torque =
        type.cg_to_front_axle * lateral_front - type.cg_to_rear_axle * lateral_rear;

    const Floats accel_forward = force_x / type.mass;
    const Floats accel_lateral = force_y / type.mass;
    const Doubles angular_accel = widened(torque) / widened(type.inertia);

    const Floats accel_x = rounded(widened(accel_lateral) * k + widened(accel_forward) * s);
    const Floats accel_y = rounded(widened(accel_forward) * k - widened(accel_lateral) * s);

    vx += dt * accel_x;
    vy += dt * accel_y;
    px += dt * vx;
    py += dt * vy;
    omega = rounded(static_cast<double>(dt) * angular_accel + widened(omega));
    heading += dt * omega;

    store_reports(cars, {u, w, yaw, sideslip, slip_front, slip_rear, lateral_front, lateral_rear,
                         force_x, force_y, torque});
    // The steering angle and the throttle go back as they came.
    car[pos_x] = px;
    car[pos_y] = py;
    car[vel_x] = vx;
    car[vel_y] = vy;
    car[heading_column] = heading;
    car[omega_column] = omega;
    store_cars(cars, car);
}

} // namespace

} // namespace rollvex
