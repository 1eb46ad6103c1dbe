// One timer event: clear, tick, draw, in that order.
#include "drive/timer_event.h"

#include "display/panel.h"
#include "sim/tick.h"

namespace rollvex {

bool run_timer_event(AppState& state, DrawingSurface& frame, int width, int height) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    tick(state);
    draw_timer_frame(state, frame, width, height);
    return true;
}

void draw_timer_frame(const AppState& state, DrawingSurface& frame, int width, int height) {
    frame.ops.clear();
    clear_white(frame);
    draw_frame(state, frame, width, height);
}

} // namespace rollvex
