// The trace tool's frame listing: draw_frame onto the recording surface, one line per
// operation. Portable.
#pragma once

#include <string>

#include "display/recording_surface.h"
#include "sim/state.h"
#include "tools/trace/output.h"

// One operation as a line, newline included:
//   line X0 Y0 X1 Y1 0xBBGGRR
//   ellipse LEFT TOP RIGHT BOTTOM 0xBBGGRR
//   arc LEFT TOP RIGHT BOTTOM XS YS XE YE
//   text LEFT TOP RIGHT BOTTOM "TEXT"
//   clear
// Colours have at least six lowercase hex digits. In TEXT, a backslash, a double quote and
// every byte outside printable ASCII are written as \xNN, so any text stays on one line.
std::string format_draw_op(const DrawOp& op);

// Draws the frame of a width x height view for the state and writes its operations in order.
void write_frame(const AppState& state, int width, int height, OutputBuffer& out);
