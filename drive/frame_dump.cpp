// The frame listing: the operations of draw_frame as text lines.
#include "drive/frame_dump.h"

#include "display/draw_op_format.h"
#include "display/panel.h"

namespace rollvex {

void write_frame(const AppState& state, int width, int height, OutputBuffer& out) {
    DrawingSurface surface;
    draw_frame(state, surface, width, height);
    for (const DrawOp& op : surface.ops) {
        output_text(out, format_draw_op(op));
    }
}

} // namespace rollvex
