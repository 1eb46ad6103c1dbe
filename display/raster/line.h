// The one-pixel solid line of a LineTo into the pixel store: the start pixel drawn, the end
// pixel left out, clipped to the store.
#pragma once

#include <cstdint>

#include "display/raster/pixel_view.h"

namespace rollvex {

// Draws the segment from (x0, y0) towards (x1, y1) in pixel (0x00RRGGBB), with the platform
// drawer's rules for every int:
// - A horizontal or vertical segment is the run of pixels from the start up to, not including,
//   the end. The run's far edge is computed as a wrapping 32-bit sum, so a run that starts at
//   INT_MAX going back (or ends on the row or column INT_MAX) is empty, as there.
// - Any other segment is stepped along its major axis (|dx| > |dy| is x-major; a tie is
//   y-major). The error starts at 2*minor - major; the minor coordinate steps when
//   error + bias > 0, where the bias is 1 in the octants going left-and-down steeply,
//   left-and-up shallowly, left-and-up steeply and right-and-up shallowly (3, 5, 6 and 8
//   counting clockwise from +x on screen), and 0 elsewhere.
// - Before stepping, either end with a coordinate of magnitude 2^28 or more has both its
//   coordinates divided by 8 (truncating towards zero); the segment is then the one between
//   the two ends so reduced.
// - Clipping enters the segment at its first pixel inside the store and leaves it at the last
//   one, exactly as stepping from the start would, in time proportional to what is visible.
void raster_line(PixelView view, int x0, int y0, int x1, int y1, std::uint32_t pixel);

} // namespace rollvex
