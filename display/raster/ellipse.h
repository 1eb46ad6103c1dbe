// Ellipse into the pixel store: outlined one pixel wide in the pen's colour, filled white.
#pragma once

#include <cstdint>

#include "display/raster/pixel_view.h"

namespace rollvex {

// Draws the ellipse in the box with corners (left, top) and (right, bottom), given in any
// order, outline in pixel (0x00RRGGBB), as the platform's Ellipse with a one-pixel solid pen
// and the white brush draws it:
// - With the corners put in order, the box covers columns left ... right - 1 and rows
//   top ... bottom - 1; an empty box draws nothing.
// - A box no more than 2 wide or high (width and height taken as wrapping 32-bit differences)
//   is drawn as a rectangle: its border in the pen colour, its inside white.
// - Otherwise the inside, row by row from the quarter walk (each row of the upper half
//   mirrors one of the lower half), is filled white first; the outline is then the closed
//   polyline through the four mirrored quarter walks. The fill is computed for the box grown
//   by one pixel to the right and bottom, then shrunk back; when the growth wraps at INT_MAX
//   the corners swap, the width wraps, and the fill becomes the plain rectangle from INT_MIN:
//   the box's rows white across the whole store (its columns, at the bottom).
// - A box at least 2 * (width - 1)^2 high: the walk ends before the first and last rows, which
//   the platform then fills from memory it never wrote (no defined result); here they are left
//   unfilled.
// - A box whose 32-bit point count 2 * (width + height) wraps negative draws nothing, and so
//   does one beyond the walk's bounds (ellipse_walk.h), where the platform spends gigabytes or
//   never completes.
void raster_ellipse(PixelView view, int left, int top, int right, int bottom, std::uint32_t pixel);

} // namespace rollvex
