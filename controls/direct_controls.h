// The controls set directly to a value, beside the key handler: the steering angle, the
// throttle, the brake and the two slip switches, each within the range the keys reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/state.h"

namespace rollvex {

enum class Control : std::uint8_t { steer, throttle, brake, front_slip, rear_slip };

// A control's name in scripts and the module, and the closed range of its values. The
// steering reaches +-steer_reach (rad) by keys; the throttle 0 ... 100; the brake is 0 or 100
// by keys and takes any value between (the traction is linear in it); a slip switch is 0 or 1.
struct ControlInfo {
    std::string_view name;
    Control control;
    float low;
    float high;
    bool switch_only; // 0 or 1 and nothing between
};

extern const ControlInfo control_infos[];
extern const std::size_t control_count;

// The number of controls, as a constant for arrays indexed by Control.
constexpr std::size_t control_kinds = 5;

// The largest steering angle the keys reach: nine steps of pi/32 from straight ahead, each
// rounded to a float, the ninth taken because the eighth is still below pi/4 (about 0.8836).
extern const float steer_reach;

// The entry of a name (any case), or nullptr.
const ControlInfo* find_control(std::string_view name);

// The entry of a control.
const ControlInfo& control_info(Control control);

// Whether the value is finite and inside the control's range (exactly 0 or 1 for a switch).
// The ranges are finite, so the two comparisons also refuse infinities and NaN. Inline, so
// that a check over many cars becomes a plain loop.
inline bool control_value_ok(Control control, float value) {
    const ControlInfo& info = control_infos[static_cast<std::size_t>(control)];
    return info.switch_only ? (value == 0.0f || value == 1.0f)
                            : (value >= info.low && value <= info.high);
}

// Why a value is refused, to follow the value in a message: " is not finite", " is not 0 or 1"
// or " is outside LOW ... HIGH" (the ends as %.9g); "" for a value the control takes. The value
// is rounded to a float as set_control takes it.
std::string control_value_fault(Control control, double value);

// The controls' names for messages: "steer, throttle, brake, front_slip, rear_slip".
std::string control_names_text();

// Sets the control; nothing else changes (unlike a key, which also releases the brake and the
// slip switches). The value must pass control_value_ok. Inline, so that a loop over many cars
// with one control becomes a plain loop of stores.
inline void set_control(AppState& state, Control control, float value) {
    switch (control) {
    case Control::steer:
        state.car.steer_angle = value;
        break;
    case Control::throttle:
        state.car.throttle = value;
        break;
    case Control::brake:
        state.car.brake = value;
        break;
    case Control::front_slip:
        state.front_slip = value != 0.0f;
        break;
    case Control::rear_slip:
        state.rear_slip = value != 0.0f;
        break;
    }
}

// The control's value in the state (a switch as 0 or 1).
float control_value(const AppState& state, Control control);

} // namespace rollvex
