// Checks of a sound state and a bounded frame, shared by the reliability tests and the fuzz
// target: each returns a description of the first fault found, or an empty string.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "display/panel.h"
#include "display/surface.h"
#include "sim/state.h"
#include "sim/state_fields.h"

using namespace rollvex;

namespace soundness {

// The steering guard is pi/4, so the last step taken starts below it and ends below
// pi/4 + pi/32 = 9*pi/32 before rounding; rounding to single is monotone, so no reachable angle
// exceeds 9*pi/32 rounded to single.
inline float steer_bound() {
    return static_cast<float>(9 * 3.14159265358979323846 / 32);
}

// The text buffer of the readouts holds 79 characters and the terminating zero.
constexpr std::size_t readout_max = 79;

// Panel operations: two gauges (circle and line), two bars (frame and value line), five dials
// (arc and needle) and nine readouts.
constexpr std::size_t panel_ops = 2 * 2 + 2 * 2 + 5 * 2 + 9;

inline std::string describe(const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s = %.9g", name, value);
    return text;
}

// What holds whatever the values: the trail within its array.
inline std::string structure_fault(const AppState& s) {
    if (s.trail.count > trail_capacity) {
        return describe("trail.count", static_cast<double>(s.trail.count)) + " exceeds 199";
    }
    return {};
}

// What keys and ticks alone must keep: every field finite, the accelerator in steps of 10
// within 0 ... 100, the brake off or full, the steering within its limit.
inline std::string state_fault(const AppState& s) {
    std::string fault = structure_fault(s);
    if (!fault.empty()) {
        return fault;
    }
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        const double value = f.kind == FieldKind::single             ? single_value(f, s)
                             : f.kind == FieldKind::double_precision ? double_value(f, s)
                                                                     : 0.0;
        if (!std::isfinite(value)) {
            return describe(f.name, value) + " is not finite";
        }
    }
    const Car& c = s.car;
    // Steps of 10 add exactly in single precision.
    if (!(c.throttle >= 0.0f && c.throttle <= 100.0f) || std::fmod(c.throttle, 10.0f) != 0.0f) {
        return describe("throttle", c.throttle) + " is not a step of 10 in 0 ... 100";
    }
    if (c.brake != 0.0f && c.brake != 100.0f) {
        return describe("brake", c.brake) + " is neither 0 nor 100";
    }
    if (!(std::fabs(c.steer_angle) <= steer_bound())) {
        return describe("steer_angle", c.steer_angle) + " is beyond the steering limit";
    }
    for (std::size_t i = 0; i < s.trail.count; ++i) {
        const TrailPoint& p = s.trail.points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return "trail point " + std::to_string(i) + " is not finite";
        }
    }
    return {};
}

// Operations of a frame with a picture to draw into: one dot per trail point, four body lines,
// four lines for each of the four wheels, two diagonals per crossed wheel, the two optional
// axle lines, the panel.
inline std::size_t full_frame_ops(const AppState& s) {
    constexpr std::size_t car_lines = 4 + 16;
    const std::size_t crossed_wheels = (s.front_slip ? 2 : 0) + (s.rear_slip ? 2 : 0);
    return s.trail.count + car_lines + 2 * crossed_wheels + (s.show_axle_lines ? 2 : 0) + panel_ops;
}

// Draws one frame on a cleared recording surface and checks what it drew. A view without
// pixels may skip the world view or draw it unwrapped, but never more than a full frame.
inline std::string frame_fault(const AppState& s, DrawingSurface& surface, int width, int height) {
    surface.ops.clear();
    draw_frame(s, surface, width, height);
    const std::size_t n = surface.ops.size();
    const std::size_t full = full_frame_ops(s);
    const bool empty_view = width <= 0 || height <= 0;
    if (n != full && !(empty_view && n == panel_ops)) {
        return "a " + std::to_string(width) + " x " + std::to_string(height) + " frame drew " +
               std::to_string(n) + " operations, expected " + std::to_string(full);
    }
    for (const DrawOp& op : surface.ops) {
        if (op.kind == DrawKind::text && op.text.size() > readout_max) {
            return "readout longer than its buffer: " + op.text;
        }
    }
    return {};
}

} // namespace soundness
