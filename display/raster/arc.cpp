// The arc's point range on the ellipse and its polyline.
#include "display/raster/arc.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "display/raster/ellipse_quadrant.h"
#include "display/raster/ellipse_walk.h"
#include "display/raster/line.h"
#include "display/raster/wrap_int.h"

namespace rollvex {

namespace {

// The index, among the 4 * count outline points numbered counterclockwise, where the ray
// through (x, y) (y upwards, relative to the centre) meets the outline. quarter holds the
// quarter walk relative to the centre, from the x axis towards the y axis.
std::int64_t ray_index(const std::vector<RasterPoint>& quarter, int x, int y) {
    const std::int64_t count = static_cast<std::int64_t>(quarter.size());
    auto cross_le = [](int px, int py, int rx, int ry) {
        return wrap_mul(px, ry) <= wrap_mul(py, rx);
    };
    auto cross_lt = [](int px, int py, int rx, int ry) {
        return wrap_mul(px, ry) < wrap_mul(py, rx);
    };
    std::int64_t i = 0;
    if (y >= 0) {
        if (x >= 0) {
            while (i < count && !cross_le(quarter[static_cast<std::size_t>(i)].x,
                                          quarter[static_cast<std::size_t>(i)].y, x, y)) {
                ++i;
            }
            return i;
        }
        while (i < count && !cross_lt(quarter[static_cast<std::size_t>(i)].x,
                                      quarter[static_cast<std::size_t>(i)].y, wrap_neg(x), y)) {
            ++i;
        }
        return 2 * count - i;
    }
    if (x >= 0) {
        while (i < count && !cross_le(quarter[static_cast<std::size_t>(i)].x,
                                      quarter[static_cast<std::size_t>(i)].y, x, wrap_neg(y))) {
            ++i;
        }
        return 4 * count - i;
    }
    while (i < count &&
           !cross_lt(quarter[static_cast<std::size_t>(i)].x, quarter[static_cast<std::size_t>(i)].y,
                     wrap_neg(x), wrap_neg(y))) {
        ++i;
    }
    return 2 * count + i;
}

} // namespace

void raster_arc(PixelView view, int left, int top, int right, int bottom, int xs, int ys, int xe,
                int ye, std::uint32_t pixel) {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
        return;
    }
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (left == right || top == bottom) {
        return;
    }
    const int width = wrap_sub(right, left);
    const int height = wrap_sub(bottom, top);
    const int cx = wrap_add(left, width / 2);
    const int cy = wrap_add(top, height / 2);
    // Rays relative to the centre, y turned upwards for counterclockwise numbering.
    const int sx = wrap_sub(xs, cx);
    const int sy = wrap_neg(wrap_sub(ys, cy));
    const int ex = wrap_sub(xe, cx);
    const int ey = wrap_neg(wrap_sub(ye, cy));

    // The platform makes room for 3 * (width + height) points in 32 bits.
    std::size_t room = 0;
    if (!point_room(wrap_mul(wrap_add(width, height), 3), room) ||
        !walk_within_bounds(width, height)) {
        return;
    }
    std::vector<RasterPoint>& quarter = quadrant_scratch();
    ellipse_quadrant(width, height, room, quarter);
    for (RasterPoint& p : quarter) {
        p.x = wrap_sub(p.x, width / 2);
        p.y = wrap_sub(p.y, height / 2);
    }
    const std::int64_t count = static_cast<std::int64_t>(quarter.size());
    if (count == 0) {
        return;
    }
    const std::int64_t start = ray_index(quarter, sx, sy);
    std::int64_t end = ray_index(quarter, ex, ey);
    if (end <= start) {
        end += 4 * count;
    }
    // Quarter k of the outline (counterclockwise from the right): 0 upper right, 1 upper left,
    // 2 lower left, 3 lower right; odd quarters run through the walk backwards.
    const int x_right = wrap_sub(wrap_sub(right, 1), width / 2);
    const int x_left = cx;
    const int y_low = wrap_sub(wrap_sub(bottom, 1), height / 2);
    const int y_high = cy;
    // The polyline through the points, drawn as they come: each segment from the previous
    // point, its end pixel left out.
    RasterPoint previous;
    bool first = true;
    for (std::int64_t i = start; i < end; ++i) {
        const std::int64_t k = (i / count) % 4;
        const std::int64_t j = i % count;
        const RasterPoint& q = quarter[static_cast<std::size_t>(k % 2 == 0 ? j : count - 1 - j)];
        RasterPoint next;
        switch (k) {
        case 0:
            next = RasterPoint{wrap_add(x_left, q.x), wrap_sub(y_low, q.y)};
            break;
        case 1:
            next = RasterPoint{wrap_sub(x_right, q.x), wrap_sub(y_low, q.y)};
            break;
        case 2:
            next = RasterPoint{wrap_sub(x_right, q.x), wrap_add(y_high, q.y)};
            break;
        default:
            next = RasterPoint{wrap_add(x_left, q.x), wrap_add(y_high, q.y)};
            break;
        }
        if (!first) {
            raster_segment(view, previous, next, pixel);
        }
        previous = next;
        first = false;
    }
}

} // namespace rollvex
