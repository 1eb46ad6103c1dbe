// The outline points of one quarter of an ellipse, shared by the ellipse and the arc, and the
// drawing of a polyline through points.
#pragma once

#include <cstdint>
#include <vector>

#include "display/raster/pixel_view.h"

namespace rollvex {

struct RasterPoint {
    int x = 0;
    int y = 0;
};

// The quarter outline of the ellipse in a width x height box, relative to the box's top-left
// corner: from (width - 1, height / 2) going left and down (y grows away from the centre row in
// this frame), one point per step of the midpoint walk of ellipse_walk.h, while x is at least
// width / 2. No more than limit points are produced; none when the walk fails (its terms
// overflow, where the platform's own walk does not complete).
void ellipse_quadrant(int width, int height, std::size_t limit, std::vector<RasterPoint>& out);

// Inside a store narrower and lower than this no coordinate of a neighbouring step reaches the
// 2^28 at which the line drawer scales ends down, and a step from outside marks nothing inside
// (a scaled end lands at least 2^25 away): there a step is drawn directly.
constexpr int step_store_limit = 1 << 25;

// One segment of an outline polyline, as raster_line draws it. A step to a neighbouring pixel
// (the walk's usual segment) only marks its start, so it is drawn without the line machinery.
void raster_segment(PixelView view, RasterPoint from, RasterPoint to, std::uint32_t pixel);

// Scratch storage for a quarter walk, kept per thread so that the many small ellipses of a
// frame allocate nothing once it has grown.
std::vector<RasterPoint>& quadrant_scratch();

// The number of points the platform makes room for from a 32-bit count: false when the count
// wraps negative (the allocation then fails and nothing is drawn).
bool point_room(int count, std::size_t& room);

} // namespace rollvex
