// The state the tests start from: zeroed as at process start, then initialised as at window
// creation. AppState cannot be copied (car.type points into it), so each test gets its own.
#pragma once

#include <memory>

#include "sim/state.h"

inline std::unique_ptr<AppState> started_state() {
    auto state = std::make_unique<AppState>();
    init_state(*state);
    return state;
}
