// The portable work of one timer event, shared by every shell and the trace tool: clear the
// picture, advance the simulation one tick, draw the frame.
#pragma once

#include "display/surface.h"
#include "sim/state.h"

namespace rollvex {

// Replaces the frame's operations with a clear to white and the picture of the state after one
// tick, at width x height. A view without pixels (before the first size, while minimised) does
// nothing, the simulation included, and returns false.
bool run_timer_event(AppState& state, DrawingSurface& frame, int width, int height);

// The frame part alone: the frame's operations replaced with a clear to white and the picture
// of the state as it is, for a run that ticks without drawing and wants a frame now and then.
void draw_timer_frame(const AppState& state, DrawingSurface& frame, int width, int height);

} // namespace rollvex
