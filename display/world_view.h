// The top-down picture of the car: trail, body, wheels and axle lines, wrapped at the edges.
#pragma once

#include "display/surface.h"
#include "sim/state.h"

namespace rollvex {

// The car's screen position for one frame, in pixels (single precision).
struct ViewOrigin {
    float x = 0.0f;
    float y = 0.0f;
};

// The car's position times the scale about the view's centre, wrapped into [0, W] x [0, H].
ViewOrigin view_origin(const AppState& state, int width, int height);

// Draws the world view of a width x height picture.
void draw_world(const AppState& state, DrawingSurface& surface, int width, int height);

} // namespace rollvex
