// One text operation of the frame drawn into the pixel store: the lines of a string centred in
// a rectangle from its top edge, black on an opaque white box, clipped to the rectangle.
#pragma once

#include "display/raster/pixel_view.h"
#include "display/raster/span.h"
#include "display/raster/text_font.h"

namespace rollvex {

// Draws text (a zero-terminated byte string, code page 1252) as the window manager's
// DrawTextA with DT_CENTER | DT_VCENTER (no DT_SINGLELINE) draws it into a 32-bit memory
// device context with its default font, colours and background mode:
// - CR, LF, CR LF and LF CR end a line; each line is centred between left and right, the first
//   at top, the next one font.height lower. A line is only started while the previous one ended
//   no lower than bottom (the first is always drawn). At most 1024 characters of a line count.
// - '&' hides itself and underlines the character after it ("&&" shows one '&', a final '&'
//   shows itself); byte 0x1E does the same; byte 0x1F hides itself and the character after it.
//   Only the line's last prefix is underlined; one with nothing after it on its line yields to
//   the one before it.
// - Each non-empty line first fills its box (the sum of its advances wide, font.height high)
//   with white, then blends its glyphs; both clipped to the rectangle with its corners put in
//   order, and to the view.
// Every int is accepted: sums wrap as 32-bit integers, as the platform's do.
// Returns a box of the view that holds every pixel written (empty when none was): the lines'
// boxes, their glyphs and the underline, for a caller that keeps track of what changed.
PixelRect raster_text(PixelView view, const TextFont& font, const char* text, int left, int top,
                      int right, int bottom);

} // namespace rollvex
