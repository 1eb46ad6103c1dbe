// The state's fields as one table: name, unit, meaning and place of every value the trace
// writes, the checks inspect and the fuzzer overwrites.
#pragma once

#include <cstddef>

#include "sim/state.h"

namespace rollvex {

enum class FieldKind {
    single,           // float
    double_precision, // double
    flag,             // bool
    count,            // std::size_t
};

// When in a tick the value is taken, for a reader of the trace.
enum class FieldTime {
    after_step, // the car's motion as the step left it
    control,    // set by the keys between ticks; what the step used
    in_step,    // computed by the step from the motion at its start
    trail,      // after the tick's append
};

struct StateField {
    const char* name;    // the trace's column name
    const char* unit;    // SI unit, or a short range for the controls
    const char* meaning; // one line for a reader of the trace
    FieldKind kind;
    FieldTime time;
    // Where the field lies in a state; the one of kind is set, the others are null.
    float* (*single)(AppState&);
    double* (*double_precision)(AppState&);
    bool* (*flag)(AppState&);
    std::size_t* (*count)(AppState&);
};

extern const StateField state_fields[];
extern const std::size_t state_field_count;

// The field's value read from a state that is not changed.
inline float single_value(const StateField& f, const AppState& s) {
    return *f.single(const_cast<AppState&>(s));
}
inline double double_value(const StateField& f, const AppState& s) {
    return *f.double_precision(const_cast<AppState&>(s));
}
inline bool flag_value(const StateField& f, const AppState& s) {
    return *f.flag(const_cast<AppState&>(s));
}
inline std::size_t count_value(const StateField& f, const AppState& s) {
    return *f.count(const_cast<AppState&>(s));
}

} // namespace rollvex
