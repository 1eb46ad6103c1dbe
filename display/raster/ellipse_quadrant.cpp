// The quarter-ellipse walk and polylines.
#include "display/raster/ellipse_quadrant.h"

#include "display/raster/ellipse_walk.h"
#include "display/raster/line.h"
#include "display/raster/wrap_int.h"

namespace rollvex {

// Scratch storage beyond this many points (512 KiB) is given back at the next walk rather
// than kept after one huge ellipse.
constexpr std::size_t scratch_keep = std::size_t{1} << 16;

void ellipse_quadrant(int width, int height, std::size_t limit, std::vector<RasterPoint>& out) {
    if (out.capacity() > scratch_keep) {
        std::vector<RasterPoint>().swap(out);
    }
    out.clear();
    EllipseWalk walk;
    if (!start_ellipse_walk(width, height, walk)) {
        return;
    }
    RasterPoint p{wrap_sub(width, 1), height / 2};
    while (p.x >= width / 2 && out.size() < limit) {
        out.push_back(p);
        const int moved = step_ellipse_walk(walk);
        if (moved == walk_failed) {
            out.clear();
            return;
        }
        if (moved & walk_moved_x) {
            p.x = wrap_sub(p.x, 1);
        }
        if (moved & walk_moved_y) {
            p.y = wrap_add(p.y, 1);
        }
    }
}

void raster_segment(PixelView view, RasterPoint from, RasterPoint to, std::uint32_t pixel) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && view.width < step_store_limit &&
        view.height < step_store_limit) {
        if (static_cast<unsigned>(from.x) < static_cast<unsigned>(view.width) &&
            static_cast<unsigned>(from.y) < static_cast<unsigned>(view.height) &&
            (dx != 0 || dy != 0)) {
            view.pixels[static_cast<std::size_t>(from.y) * static_cast<std::size_t>(view.width) +
                        static_cast<std::size_t>(from.x)] = pixel;
        }
        return;
    }
    raster_line(view, from.x, from.y, to.x, to.y, pixel);
}

std::vector<RasterPoint>& quadrant_scratch() {
    thread_local std::vector<RasterPoint> scratch;
    return scratch;
}

bool point_room(int count, std::size_t& room) {
    if (count < 0) {
        return false;
    }
    room = static_cast<std::size_t>(count);
    return true;
}

} // namespace rollvex
