// Arc into the pixel store: part of an ellipse's one-pixel outline, counterclockwise on
// screen from the ray through a start point to the ray through an end point.
#pragma once

#include <cstdint>

#include "display/raster/pixel_view.h"

namespace rollvex {

// Draws the arc of the ellipse in the box (corners in any order) from the ray through
// (xs, ys) to the ray through (xe, ye), both from the box's centre (left + width / 2,
// top + height / 2 of the ordered box), in pixel (0x00RRGGBB), as the platform's Arc with a
// one-pixel solid pen draws it:
// - The outline points are the four mirrored quarter walks of the ellipse (the same as the
//   ellipse's), numbered counterclockwise from the rightmost point of the middle row.
// - Each ray selects a quarter by its signs (with y upwards: x >= 0 and y >= 0 the upper
//   right, x < 0 and y >= 0 the upper left, x < 0 and y < 0 the lower left, the rest the lower
//   right) and in it the first walk point (in the walk's order from the x axis towards
//   the y axis) whose cross product with the ray has passed it: compared with
//   <= in the right-hand quarters and < in the left-hand ones, in 32-bit products that wrap as
//   the platform's do. An end index not after the start goes once round, so equal rays draw
//   the whole outline.
// - The points from the start one up to the end one are joined as a polyline, the last pixel
//   left out. An empty box, or one whose 32-bit point count wraps negative, draws nothing.
// - Nor does a box beyond the walk's bounds (ellipse_walk.h: sides adding up to more than
//   2^23 pixels, or error terms past 64 bits), where the platform spends gigabytes or never
//   completes. A side longer than INT_MAX wraps negative; the platform's walk then runs past
//   its point buffer, so there is no result to match, and this drawer stays bounded.
void raster_arc(PixelView view, int left, int top, int right, int bottom, int xs, int ys, int xe,
                int ye, std::uint32_t pixel);

} // namespace rollvex
