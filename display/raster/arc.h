// Arc into the pixel store: part of an ellipse's one-pixel outline, counterclockwise on
// screen from the ray through a start point to the ray through an end point.
#pragma once

#include <cstdint>

#include "display/raster/pixel_view.h"

// Draws the arc of the ellipse in the box (corners in any order) from the ray through
// (xs, ys) to the ray through (xe, ye), both from the box's centre (left + width / 2,
// top + height / 2 of the ordered box), in pixel (0x00RRGGBB), as the platform's Arc with a
// one-pixel solid pen draws it:
// - The outline points are the four mirrored quarter walks of the ellipse (the same as the
//   ellipse's), numbered counterclockwise from the rightmost point of the middle row.
// - Each ray selects the first point of its quarter (by the ray's signs, a point on an axis
//   going to the quarter counterclockwise of it) that is not before the ray, found with 32-bit
//   cross products that wrap as there; equal rays, and rays whose end lies before their start,
//   go once round.
// - The points from the start one up to the end one are joined as a polyline, the last pixel
//   left out. An empty box, or one whose 32-bit point count wraps negative, draws nothing.
void raster_arc(PixelView view, int left, int top, int right, int bottom, int xs, int ys, int xe,
                int ye, std::uint32_t pixel);
