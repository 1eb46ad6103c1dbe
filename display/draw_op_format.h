// Drawing operations as text lines: what the trace tool lists and what the display tests print
// when a frame differs from its expectation.
#pragma once

#include <string>

#include "display/surface.h"

namespace rollvex {

// One operation as a line, newline included:
//   line X0 Y0 X1 Y1 0xBBGGRR
//   ellipse LEFT TOP RIGHT BOTTOM 0xBBGGRR
//   arc LEFT TOP RIGHT BOTTOM XS YS XE YE
//   text LEFT TOP RIGHT BOTTOM "TEXT"
//   clear
// Colours have at least six lowercase hex digits. In TEXT, a backslash, a double quote and
// every byte outside printable ASCII are written as \xNN, so any text stays on one line.
std::string format_draw_op(const DrawOp& op);

} // namespace rollvex
