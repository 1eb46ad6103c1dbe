// The table of the state's fields, in the trace's column order.
#include "sim/state_fields.h"

namespace rollvex {

namespace {

using Single = float* (*)(AppState&);
using Double = double* (*)(AppState&);
using Flag = bool* (*)(AppState&);
using Count = std::size_t* (*)(AppState&);

constexpr StateField single(const char* name, const char* unit, const char* meaning, FieldTime time,
                            Single at) {
    return StateField{name, unit, meaning, FieldKind::single, time, at, nullptr, nullptr, nullptr};
}
constexpr StateField dbl(const char* name, const char* unit, const char* meaning, Double at) {
    return StateField{
        name, unit,    meaning, FieldKind::double_precision, FieldTime::in_step, nullptr,
        at,   nullptr, nullptr};
}
constexpr StateField flag(const char* name, const char* meaning, Flag at) {
    return StateField{name,    "0/1",   meaning, FieldKind::flag, FieldTime::control,
                      nullptr, nullptr, at,      nullptr};
}

} // namespace

const StateField state_fields[] = {
    single("x", "m", "position east of the origin", FieldTime::after_step,
           [](AppState& s) { return &s.car.position.x; }),
    single("y", "m", "position north of the origin", FieldTime::after_step,
           [](AppState& s) { return &s.car.position.y; }),
    single("vx", "m/s", "velocity towards the east", FieldTime::after_step,
           [](AppState& s) { return &s.car.velocity.x; }),
    single("vy", "m/s", "velocity towards the north", FieldTime::after_step,
           [](AppState& s) { return &s.car.velocity.y; }),
    single("heading", "rad", "from north towards east (clockwise on screen), never wrapped",
           FieldTime::after_step, [](AppState& s) { return &s.car.heading; }),
    single("angular_velocity", "rad/s", "rate of the heading, positive clockwise",
           FieldTime::after_step, [](AppState& s) { return &s.car.angular_velocity; }),
    single("steer_angle", "rad", "front wheels relative to the body, positive to the right",
           FieldTime::control, [](AppState& s) { return &s.car.steer_angle; }),
    single("throttle", "0-100", "accelerator position", FieldTime::control,
           [](AppState& s) { return &s.car.throttle; }),
    single("brake", "0/100", "brake position", FieldTime::control,
           [](AppState& s) { return &s.car.brake; }),
    flag("front_slip", "front axle slipping: half grip", [](AppState& s) { return &s.front_slip; }),
    flag("rear_slip", "rear axle slipping: half grip and half traction",
         [](AppState& s) { return &s.rear_slip; }),
    single("scale", "px/m", "zoom of the world view", FieldTime::control,
           [](AppState& s) { return &s.scale; }),
    single("forward_speed", "m/s", "velocity along the car's forward axis", FieldTime::in_step,
           [](AppState& s) { return &s.report.forward_speed; }),
    single("lateral_speed", "m/s", "velocity along the car's right axis", FieldTime::in_step,
           [](AppState& s) { return &s.report.lateral_speed; }),
    dbl("yaw_angle", "rad", "atan2(yaw speed, forward speed); 0 at zero forward speed",
        [](AppState& s) { return &s.report.yaw_angle; }),
    dbl("sideslip", "rad", "atan2(lateral speed, forward speed); 0 at zero forward speed",
        [](AppState& s) { return &s.report.sideslip; }),
    dbl("slip_front", "rad", "slip angle of the front axle",
        [](AppState& s) { return &s.report.slip_front; }),
    dbl("slip_rear", "rad", "slip angle of the rear axle",
        [](AppState& s) { return &s.report.slip_rear; }),
    single("lateral_front", "N", "lateral force of the front axle", FieldTime::in_step,
           [](AppState& s) { return &s.report.lateral_front; }),
    single("lateral_rear", "N", "lateral force of the rear axle", FieldTime::in_step,
           [](AppState& s) { return &s.report.lateral_rear; }),
    single("force_x", "N", "total force along the forward axis", FieldTime::in_step,
           [](AppState& s) { return &s.report.force_x; }),
    single("force_y", "N", "total force along the right axis", FieldTime::in_step,
           [](AppState& s) { return &s.report.force_y; }),
    dbl("torque", "N*m", "yaw torque, positive clockwise",
        [](AppState& s) { return &s.report.torque; }),
    StateField{"trail_count", "points", "trail points held (at most 199)", FieldKind::count,
               FieldTime::trail, nullptr, nullptr, nullptr,
               [](AppState& s) { return &s.trail.count; }},
};

const std::size_t state_field_count = sizeof state_fields / sizeof state_fields[0];

} // namespace rollvex
