// CSV rows of the state. Numbers go through std::to_chars with a precision, which is defined
// to give printf's %.*g text and is several times faster than snprintf; a row per tick can be
// millions of rows.
#include "tools/trace/csv.h"

#include <charconv>

const char csv_header[] =
    "tick,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,rear_slip,"
    "scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,slip_rear,lateral_front,"
    "lateral_rear,force_x,force_y,torque,trail_count\n";

namespace {

// Significant digits that make a value read back exactly: 9 for single, 17 for double.
constexpr int single_digits = 9;
constexpr int double_digits = 17;

char* format_count(char* out, std::uint64_t value) {
    return std::to_chars(out, out + number_max, value).ptr;
}

char* single_field(char* out, float value) {
    out = format_single(out, value);
    *out++ = ',';
    return out;
}

char* double_field(char* out, double value) {
    out = format_double(out, value);
    *out++ = ',';
    return out;
}

char* switch_field(char* out, bool value) {
    *out++ = value ? '1' : '0';
    *out++ = ',';
    return out;
}

} // namespace

char* format_single(char* out, float value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, single_digits)
        .ptr;
}

char* format_double(char* out, double value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, double_digits)
        .ptr;
}

std::size_t format_csv_row(char* out, std::uint64_t tick, const AppState& state) {
    const Car& car = state.car;
    const StepReport& r = state.report;
    char* p = out;
    p = format_count(p, tick);
    *p++ = ',';
    p = single_field(p, car.position.x);
    p = single_field(p, car.position.y);
    p = single_field(p, car.velocity.x);
    p = single_field(p, car.velocity.y);
    p = single_field(p, car.heading);
    p = single_field(p, car.angular_velocity);
    p = single_field(p, car.steer_angle);
    p = single_field(p, car.throttle);
    p = single_field(p, car.brake);
    p = switch_field(p, state.front_slip);
    p = switch_field(p, state.rear_slip);
    p = single_field(p, state.scale);
    p = single_field(p, r.forward_speed);
    p = single_field(p, r.lateral_speed);
    p = double_field(p, r.yaw_angle);
    p = double_field(p, r.sideslip);
    p = double_field(p, r.slip_front);
    p = double_field(p, r.slip_rear);
    p = single_field(p, r.lateral_front);
    p = single_field(p, r.lateral_rear);
    p = single_field(p, r.force_x);
    p = single_field(p, r.force_y);
    p = double_field(p, r.torque);
    p = format_count(p, state.trail.count);
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}
