// The instrument panel at fixed pixel positions: velocity gauges, throttle and brake bars,
// five angle dials and nine readouts; and the whole frame of one tick.
#include "display/panel.h"

#include <cstdio>

#include "display/pixels.h"
#include "display/world_view.h"
#include "numerics/trig.h"

namespace rollvex {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr Colour gauge_colour = 0x646400;
constexpr Colour world_velocity_colour = 0x640000;
constexpr Colour throttle_colour = 0x000064;
constexpr Colour brake_colour = 0x640000;
constexpr Colour needle_colour = 0x006400;

constexpr int dial_radius = 35;      // pixels
constexpr double needle_length = 30; // pixels
// The arc's end rays: the circle's points at 20 and 108 degrees clockwise from the rightward
// horizontal, truncated: 35 cos 20 = 32.9, 35 sin 20 = 11.97, 35 cos 108 = -10.8,
// 35 sin 108 = 33.3. Counterclockwise between them the arc leaves a gap at the lower right.
constexpr int arc_start_dx = 32;
constexpr int arc_start_dy = 11;
constexpr int arc_end_dx = -10;
constexpr int arc_end_dy = 33;

// Gauges and bars add the value to the fixed pixel in single precision, then truncate.
int offset_pixel(float base, float value) {
    return trunc_pixel(base + value);
}

// A circle with a line from its centre, one pixel per unit of the vector (x right, y up).
void draw_gauge(DrawingSurface& surface, int cx, int cy, float vx, float vy, Colour line_colour) {
    draw_ellipse(surface, cx - 50, cy - 50, cx + 50, cy + 50, gauge_colour);
    draw_line(surface, cx, cy, offset_pixel(static_cast<float>(cx), vx),
              offset_pixel(static_cast<float>(cy), -vy), line_colour);
}

// A black frame line 100 pixels high and beside it the value's bar, 0 ... 100 upwards.
void draw_bar(DrawingSurface& surface, int x, float value, Colour colour) {
    draw_line(surface, x, 120, x, 20, colour_black);
    draw_line(surface, x + 1, 120, x + 1, trunc_pixel(120.0f - value), colour);
}

// The dial's offsets are truncated before they are added to the centre.
void draw_dial(DrawingSurface& surface, int cx, int cy, double angle) {
    draw_arc(surface, cx - dial_radius, cy - dial_radius, cx + dial_radius, cy + dial_radius,
             cx + arc_start_dx, cy + arc_start_dy, cx + arc_end_dx, cy + arc_end_dy);
    const cr::SinCos t = cr::sincos(angle);
    draw_line(surface, cx, cy, cx + trunc_pixel(needle_length * t.sin),
              cy - trunc_pixel(needle_length * t.cos), needle_colour);
}

// One readout line, cut to the 79 characters the shared buffer holds.
void draw_readout(DrawingSurface& surface, int line, const char* format, double value) {
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    const int top = 20 + 20 * line;
    draw_text(surface, text, 10, top, 410, 210 + 10 * line);
}

} // namespace

void draw_panel(const AppState& state, DrawingSurface& surface) {
    const Car& car = state.car;
    const StepReport& r = state.report;

    draw_gauge(surface, 550, 120, r.forward_speed, r.lateral_speed, gauge_colour);
    draw_gauge(surface, 550, 260, car.velocity.x, car.velocity.y, world_velocity_colour);
    draw_bar(surface, 400, car.throttle, throttle_colour);
    draw_bar(surface, 440, car.brake, brake_colour);

    draw_dial(surface, 420, 160, car.steer_angle);
    draw_dial(surface, 420, 200, r.sideslip);
    draw_dial(surface, 420, 240, r.yaw_angle);
    draw_dial(surface, 450, 280, r.slip_front);
    draw_dial(surface, 450, 320, r.slip_rear);

    constexpr double degrees = 180.0;
    draw_readout(surface, 0, "scale %.1f pixels/m <PGUP,PGDN>", state.scale);
    draw_readout(surface, 1, "alpha front %8.6f deg", r.slip_front * degrees / pi);
    draw_readout(surface, 2, "alpha rear  %8.6f deg", r.slip_rear * degrees / pi);
    draw_readout(surface, 3, "f.lat front %8.2f N", r.lateral_front);
    draw_readout(surface, 4, "f.lat rear  %8.2f N", r.lateral_rear);
    draw_readout(surface, 5, "force.x     %8.2f N", r.force_x);
    draw_readout(surface, 6, "force.y lat %8.2f N", r.force_y);
    draw_readout(surface, 7, "torque      %8.2f Nm", r.torque);
    draw_readout(surface, 8, "ang.vel.    %8.2f rad/s", car.angular_velocity);
}

void draw_frame(const AppState& state, DrawingSurface& surface, int width, int height) {
    draw_world(state, surface, width, height);
    draw_panel(state, surface);
}

} // namespace rollvex
