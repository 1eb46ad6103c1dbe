// The timer event on GDI: the portable sequence, then its operations replayed in order.
#include "programs/windows/frame.h"

#include "drive/timer_event.h"
#include "programs/windows/gdi_surface.h"

namespace rollvex {

bool run_frame(AppState& state, DrawingSurface& frame, BackBuffer& buffer) {
    if (!back_buffer_exists(buffer) ||
        !run_timer_event(state, frame, buffer.width, buffer.height)) {
        return false;
    }
    gdi_replay(buffer.surface, frame);
    return true;
}

} // namespace rollvex
