// The trace tool's frame listing: the final frame's drawing operations, one line each
// (display/draw_op_format.h gives the line format). Portable.
#pragma once

#include "drive/output.h"
#include "sim/state.h"

namespace rollvex {

// Draws the frame of a width x height view for the state and writes its operations in order.
void write_frame(const AppState& state, int width, int height, OutputBuffer& out);

} // namespace rollvex
