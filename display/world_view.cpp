// The world view: the car's wrapped screen position, the trail, the body, the wheels with
// their slip crosses and the axle lines.
#include "display/world_view.h"

#include <cmath>

#include "display/pixels.h"
#include "numerics/trig.h"

namespace rollvex {

namespace {

constexpr Colour trail_colour = 0xE6E6E6; // light grey
constexpr Colour body_colour = 0x0000A0;  // dark red
constexpr Colour wheel_colour = 0x00A000; // green
constexpr Colour axle_colour = 0xA00000;  // dark blue
constexpr int trail_dot_radius = 2;       // pixels
constexpr double axle_line_length = 100;  // pixels, whatever the scale

// Steps of the add-or-subtract wrap before the remainder is taken directly. Within them the
// result is the loop's own, rounding included; beyond them (a long drive at a large zoom) the
// loop would take time in proportion to the distance, or never end once adding the size no
// longer changes the value, so the exact remainder stands in for it.
constexpr int wrap_steps = 64;

// Brings v into [0, size] by whole multiples of size; both edges are kept as they are.
// Without a positive size there is no range to wrap into, and a non-finite v cannot be
// wrapped: both return v unchanged. The remainder is taken of the single-precision size the
// loop steps by, which differs from size beyond 2^24 pixels.
float wrap(float v, int size) {
    const float step = static_cast<float>(size);
    if (size <= 0 || !std::isfinite(v)) {
        return v;
    }
    for (int i = 0; v < 0.0f && i < wrap_steps; ++i) {
        v += step;
    }
    if (v < 0.0f) {
        double r = std::fmod(static_cast<double>(v), static_cast<double>(step)) + step;
        v = static_cast<float>(r);
        return v >= step ? 0.0f : v;
    }
    for (int i = 0; v > step && i < wrap_steps; ++i) {
        v -= step;
    }
    if (v > step) {
        double r = std::fmod(static_cast<double>(v), static_cast<double>(step));
        v = static_cast<float>(r);
        return v <= 0.0f ? step : v;
    }
    return v;
}

struct Point {
    float x;
    float y;
};

// The sine and cosine of a drawing angle, computed in double and rounded to single.
struct Turn {
    float sin;
    float cos;
};

Turn turn_of(float angle) {
    const cr::SinCos t = cr::sincos(static_cast<double>(angle));
    return Turn{static_cast<float>(t.sin), static_cast<float>(t.cos)};
}

// The body-frame mapping: the point f ahead of and r to the right of a centre, turned by the
// angle (ahead is up the screen at angle 0, right is to the right). The turned offset is
// multiplied by the scale, then added to the centre: metres for the body and the wheel centres,
// whole pixels (scale 1, which changes no value) for the wheel corners.
Point to_screen(Point centre, Turn t, float scale, float f, float r) {
    const float dx = r * t.cos + f * t.sin;
    const float dy = r * t.sin - f * t.cos;
    return Point{centre.x + dx * scale, centre.y + dy * scale};
}

struct Pixel {
    int x;
    int y;
};

Pixel truncate(Point p) {
    return Pixel{trunc_pixel(p.x), trunc_pixel(p.y)};
}

void line_between(DrawingSurface& surface, Pixel a, Pixel b, Colour colour) {
    draw_line(surface, a.x, a.y, b.x, b.y, colour);
}

void draw_trail(const AppState& state, DrawingSurface& surface, ViewOrigin origin) {
    const Vec2 car = state.car.position;
    const float p = state.scale;
    for (std::size_t i = 0; i < state.trail.count; ++i) {
        const TrailPoint& t = state.trail.points[i];
        const int x = trunc_pixel((t.x - car.x) * p + origin.x);
        const int y = trunc_pixel(origin.y - (t.y - car.y) * p);
        // The box is formed in double: a centre saturated at the int range has no room for
        // the radius, and its edges saturate too.
        const double left = static_cast<double>(x) - trail_dot_radius;
        const double top = static_cast<double>(y) - trail_dot_radius;
        const double right = static_cast<double>(x) + trail_dot_radius;
        const double bottom = static_cast<double>(y) + trail_dot_radius;
        draw_ellipse(surface, trunc_pixel(left), trunc_pixel(top), trunc_pixel(right),
                     trunc_pixel(bottom), trail_colour);
    }
}

// The outline, turned by the body's angle t.
void draw_body(const AppState& state, DrawingSurface& surface, ViewOrigin origin, Turn t) {
    const CarType& type = state.car_type;
    const float f = type.body_length / 2;
    const float r = type.body_width / 2;
    const Point centre{origin.x, origin.y};
    const Pixel front_left = truncate(to_screen(centre, t, state.scale, f, -r));
    const Pixel front_right = truncate(to_screen(centre, t, state.scale, f, r));
    const Pixel rear_right = truncate(to_screen(centre, t, state.scale, -f, r));
    const Pixel rear_left = truncate(to_screen(centre, t, state.scale, -f, -r));
    line_between(surface, front_left, front_right, body_colour);
    line_between(surface, front_right, rear_right, body_colour);
    line_between(surface, rear_right, rear_left, body_colour);
    line_between(surface, rear_left, front_left, body_colour);
}

// One wheel outline about its whole-pixel centre, turned by the wheel's angle, crossed while
// its axle slips.
void draw_wheel(const AppState& state, DrawingSurface& surface, Pixel centre, float angle,
                bool slipping) {
    const CarType& type = state.car_type;
    const int ha = trunc_pixel(type.wheel_width * state.scale) / 2;
    const int hl = trunc_pixel(type.wheel_length * state.scale) / 2;
    const Turn t = turn_of(angle);
    const Point c{static_cast<float>(centre.x), static_cast<float>(centre.y)};
    auto corner = [&](int f, int r) {
        return truncate(to_screen(c, t, 1.0f, static_cast<float>(f), static_cast<float>(r)));
    };
    const Pixel a = corner(-hl, -ha);
    const Pixel b = corner(-hl, ha);
    const Pixel cc = corner(hl, ha);
    const Pixel d = corner(hl, -ha);
    line_between(surface, a, b, wheel_colour);
    line_between(surface, b, cc, wheel_colour);
    line_between(surface, cc, d, wheel_colour);
    line_between(surface, d, a, wheel_colour);
    if (slipping) {
        line_between(surface, a, cc, wheel_colour);
        line_between(surface, b, d, wheel_colour);
    }
}

// An axle line from a wheel's centre, 100 pixels towards the car's left along the axle. The
// far end is formed in double from the centre before truncation.
void draw_axle_line(DrawingSurface& surface, Point centre, float angle) {
    const cr::SinCos t = cr::sincos(static_cast<double>(angle));
    const int x = trunc_pixel(centre.x - axle_line_length * t.cos);
    const int y = trunc_pixel(centre.y - axle_line_length * t.sin);
    const Pixel start = truncate(centre);
    draw_line(surface, start.x, start.y, x, y, axle_colour);
}

} // namespace

ViewOrigin view_origin(const AppState& state, int width, int height) {
    const Vec2 pos = state.car.position;
    const float p = state.scale;
    ViewOrigin o;
    // Whole-pixel halves: an odd size puts the centre on the pixel left of and above the middle.
    const int half_width = width / 2;
    const int half_height = height / 2;
    o.x = pos.x * p + static_cast<float>(half_width);
    o.y = static_cast<float>(half_height) - pos.y * p;
    o.y = wrap(o.y, height);
    o.x = wrap(o.x, width);
    return o;
}

void draw_world(const AppState& state, DrawingSurface& surface, int width, int height) {
    // A minimised window has no picture to draw into, and the wrap needs a positive size.
    if (width <= 0 || height <= 0) {
        return;
    }
    const ViewOrigin origin = view_origin(state, width, height);
    const Turn body = turn_of(state.car.heading);
    draw_trail(state, surface, origin);
    draw_body(state, surface, origin, body);

    const CarType& type = state.car_type;
    const float side = type.body_width / 2;
    const float front = type.cg_to_front_axle;
    const float rear = -type.cg_to_rear_axle;
    const float steered = state.car.heading + state.car.steer_angle;
    const Point centre{origin.x, origin.y};
    const Point front_left = to_screen(centre, body, state.scale, front, -side);
    const Point front_right = to_screen(centre, body, state.scale, front, side);
    const Point rear_right = to_screen(centre, body, state.scale, rear, side);
    const Point rear_left = to_screen(centre, body, state.scale, rear, -side);
    draw_wheel(state, surface, truncate(front_left), steered, state.front_slip);
    draw_wheel(state, surface, truncate(front_right), steered, state.front_slip);
    draw_wheel(state, surface, truncate(rear_right), state.car.heading, state.rear_slip);
    draw_wheel(state, surface, truncate(rear_left), state.car.heading, state.rear_slip);

    if (state.show_axle_lines) {
        draw_axle_line(surface, front_left, steered);
        draw_axle_line(surface, rear_left, state.car.heading);
    }
}

} // namespace rollvex
