// CSV rows of the state, formatted straight into the output buffer.
#include "tools/trace/csv.h"

#include <charconv>

#include "tools/trace/number_format.h"

// Turns one tick of the state into a line of CSV text by threading a write pointer through small
// helpers, each writing at the pointer and returning the position just past its text. The names
// here and the calls in format_csv_row must keep the same order and number, 25 columns, since a
// reader matches them by position alone.
const char csv_header[] =
    "tick,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,rear_slip,"
    "scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,slip_rear,lateral_front,"
    "lateral_rear,force_x,force_y,torque,trail_count\n";

namespace {

// Adds no terminating NUL; number_max has to cover 20 digits, the longest 64-bit value.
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

// The caller provides room for the whole row and must use the returned length, newline included,
// because no NUL ends the text.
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
    // Written without a field helper, which would leave a comma before the newline.
    p = format_count(p, state.trail.count);
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}
