// The quarter-ellipse walk and polylines.
#include "display/raster/ellipse_quadrant.h"

#include "display/raster/line.h"
#include "display/raster/wrap_int.h"

void ellipse_quadrant(int width, int height, std::size_t limit, std::vector<RasterPoint>& out) {
    out.clear();
    const int a = wrap_sub(width, 1);
    const int b = wrap_sub(height, 1);
    const std::int64_t a64 = a;
    const std::int64_t b64 = b;
    const int b_odd = b % 2; // -1, 0 or 1, as C's remainder
    const std::int64_t step_x = wrap_mul64(wrap_mul64(8, a64), a64);
    const std::int64_t step_y = wrap_mul64(wrap_mul64(8, b64), b64);
    std::int64_t dx = wrap_mul64(wrap_mul64(wrap_mul64(4, b64), b64), wrap_sub(1, a));
    std::int64_t dy = wrap_mul64(wrap_mul64(wrap_mul64(4, a64), a64), 1 + b_odd);
    // The last term is a 32-bit product in the platform's walk.
    std::int64_t err = wrap_add64(wrap_add64(dx, dy), wrap_mul(wrap_mul(a, a), b_odd));
    RasterPoint p{a, height / 2};
    while (p.x >= width / 2 && out.size() < limit) {
        const std::int64_t e2 = wrap_mul64(2, err);
        out.push_back(p);
        if (e2 < dx && e2 > dy) {
            break; // terms wrapped (sides beyond about a million pixels): the walk is stuck
        }
        if (e2 >= dx) {
            p.x = wrap_sub(p.x, 1);
            dx = wrap_add64(dx, step_y);
            err = wrap_add64(err, dx);
        }
        if (e2 <= dy) {
            p.y = wrap_add(p.y, 1);
            dy = wrap_add64(dy, step_x);
            err = wrap_add64(err, dy);
        }
    }
}

void raster_segment(PixelView view, RasterPoint from, RasterPoint to, std::uint32_t pixel) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    // Inside a store narrower and lower than 2^25 no coordinate of a neighbouring step reaches
    // the 2^28 at which the line drawer scales ends down, and a step from outside marks nothing
    // inside (a scaled end lands at least 2^25 away).
    constexpr int small_store = 1 << 25;
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && view.width < small_store &&
        view.height < small_store) {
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
