// The raw bytes of every value of a state, in a fixed order: two states are the same drive bit
// for bit when these are equal (signs of zeros and NaN payloads included, padding left out).
#pragma once

#include <cstring>
#include <string>

#include "sim/state.h"
#include "sim/state_fields.h"

using namespace rollvex;

template <typename T> void append_bytes(std::string& out, const T& value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

inline std::string state_bytes(const AppState& s) {
    std::string out;
    const CarType& t = s.car_type;
    for (float v : {t.wheelbase, t.cg_to_front_axle, t.cg_to_rear_axle, t.mass, t.inertia,
                    t.body_length, t.body_width, t.wheel_length, t.wheel_width}) {
        append_bytes(out, v);
    }
    // Every field of the table: the car, the controls, the slip switches, the report, the
    // scale and the trail's count.
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        switch (f.kind) {
        case FieldKind::single:
            append_bytes(out, single_value(f, s));
            break;
        case FieldKind::double_precision:
            append_bytes(out, double_value(f, s));
            break;
        case FieldKind::flag:
            append_bytes(out, flag_value(f, s));
            break;
        case FieldKind::count:
            append_bytes(out, count_value(f, s));
            break;
        }
    }
    append_bytes(out, s.show_axle_lines);
    for (const TrailPoint& p : s.trail.points) { // the unused points too
        append_bytes(out, p.x);
        append_bytes(out, p.y);
    }
    return out;
}
