// The frame's list of drawing operations replayed into a 32-bit pixel store, drawing each as
// the Windows program's GDI backend draws it into its memory device context.
#pragma once

#include "display/raster/pixel_view.h"
#include "display/raster/text_font.h"
#include "display/surface.h"

namespace rollvex {

// One operation: a clear makes every pixel white; lines, ellipses and arcs as raster_line,
// raster_ellipse and raster_arc draw them (the arc's pen is black); text as raster_text draws
// it in the font.
void rasterize_op(const DrawOp& op, PixelView target, const TextFont& font);

// Every operation of the frame in order. A view without pixels draws nothing.
void rasterize(const DrawingSurface& frame, PixelView target, const TextFont& font);

} // namespace rollvex
