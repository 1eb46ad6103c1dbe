// The instrument panel (gauges, bars, dials, readouts) and the whole picture of one tick.
#pragma once

#include "display/surface.h"
#include "sim/state.h"

namespace rollvex {

// The panel at its fixed pixel positions near the top-left corner, whatever the view and zoom.
void draw_panel(const AppState& state, DrawingSurface& surface);

// The world view of a width x height picture, then the panel over it.
void draw_frame(const AppState& state, DrawingSurface& surface, int width, int height);

} // namespace rollvex
