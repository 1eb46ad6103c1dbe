// One timer event: clear, tick, draw, in that order, only while a back buffer exists.
#include "app/frame.h"

#include "display/panel.h"
#include "sim/tick.h"

bool run_timer_event(AppState& state, BackBuffer& buffer) {
    if (!back_buffer_exists(buffer)) {
        return false;
    }
    clear_white(buffer.surface);
    tick(state);
    draw_frame(state, buffer.surface, buffer.width, buffer.height);
    return true;
}
