// The directly set controls and their ranges, the steering's taken from the key handler.
#include "controls/direct_controls.h"

#include <cmath>
#include <cstdio>

#include "controls/key_names.h"
#include "controls/keys.h"

namespace rollvex {

namespace {

// Right-arrow events from straight ahead until the key handler stops turning the wheels.
float keys_steer_reach() {
    static AppState state; // a large record: kept off the stack, used once
    init_state(state);
    float last = -1.0f;
    while (state.car.steer_angle != last) {
        last = state.car.steer_angle;
        handle_key(state, key::right);
    }
    return last;
}

} // namespace

const float steer_reach = keys_steer_reach();

const ControlInfo control_infos[] = {
    {"steer", Control::steer, -steer_reach, steer_reach, false},
    {"throttle", Control::throttle, 0.0f, 100.0f, false},
    {"brake", Control::brake, 0.0f, 100.0f, false},
    {"front_slip", Control::front_slip, 0.0f, 1.0f, true},
    {"rear_slip", Control::rear_slip, 0.0f, 1.0f, true},
};
const std::size_t control_count = sizeof control_infos / sizeof control_infos[0];
static_assert(sizeof control_infos / sizeof control_infos[0] == control_kinds, "one entry each");

const ControlInfo* find_control(std::string_view name) {
    for (const ControlInfo& info : control_infos) {
        if (equal_any_case(name, info.name)) {
            return &info;
        }
    }
    return nullptr;
}

const ControlInfo& control_info(Control control) {
    return control_infos[static_cast<std::size_t>(control)];
}

std::string control_value_fault(Control control, double value) {
    const ControlInfo& info = control_info(control);
    if (!std::isfinite(value)) {
        return " is not finite";
    }
    if (control_value_ok(control, static_cast<float>(value))) {
        return "";
    }
    if (info.switch_only) {
        return " is not 0 or 1";
    }
    char range[64];
    std::snprintf(range, sizeof range, " is outside %.9g ... %.9g", static_cast<double>(info.low),
                  static_cast<double>(info.high));
    return range;
}

std::string control_names_text() {
    std::string list;
    for (std::size_t i = 0; i < control_count; ++i) {
        list += (i == 0 ? "" : ", ");
        list += control_infos[i].name;
    }
    return list;
}

float control_value(const AppState& state, Control control) {
    switch (control) {
    case Control::steer:
        return state.car.steer_angle;
    case Control::throttle:
        return state.car.throttle;
    case Control::brake:
        return state.car.brake;
    case Control::front_slip:
        return state.front_slip ? 1.0f : 0.0f;
    case Control::rear_slip:
        return state.rear_slip ? 1.0f : 0.0f;
    }
    return 0.0f;
}

} // namespace rollvex
