// The ellipse walk's terms, with every 64-bit sum and product checked.
#include "display/raster/ellipse_walk.h"

#include <cstdint>
#include <limits>

#include "display/raster/wrap_int.h"

namespace {

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

bool add_fits(std::int64_t x, std::int64_t y, std::int64_t& sum) {
    if ((y > 0 && x > max64 - y) || (y < 0 && x < min64 - y)) {
        return false;
    }
    sum = x + y;
    return true;
}

// Both factors here are above min64 in magnitude (products of 32-bit values).
bool mul_fits(std::int64_t x, std::int64_t y, std::int64_t& product) {
    if (x != 0 && y != 0) {
        const std::int64_t ax = x < 0 ? -x : x;
        const std::int64_t ay = y < 0 ? -y : y;
        if (ax > max64 / ay) {
            return false;
        }
    }
    product = x * y;
    return true;
}

} // namespace

bool walk_within_bounds(int width, int height) {
    const std::int64_t w = width < 0 ? -std::int64_t{width} : width;
    const std::int64_t h = height < 0 ? -std::int64_t{height} : height;
    return w + h <= walk_max_sides;
}

bool start_ellipse_walk(int width, int height, EllipseWalk& walk) {
    const int a = wrap_sub(width, 1);
    const int b = wrap_sub(height, 1);
    const int b_odd = b % 2; // -1, 0 or 1, as C's remainder
    std::int64_t a2 = 0;
    std::int64_t b2 = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    std::int64_t sum = 0;
    if (!mul_fits(a, a, a2) || !mul_fits(b, b, b2) || !mul_fits(8, a2, walk.step_x) ||
        !mul_fits(8, b2, walk.step_y) || !mul_fits(4, b2, dx) ||
        !mul_fits(dx, wrap_sub(1, a), walk.dx) || !mul_fits(4, a2, dy) ||
        !mul_fits(dy, 1 + b_odd, walk.dy) || !add_fits(walk.dx, walk.dy, sum) ||
        !add_fits(sum, wrap_mul(wrap_mul(a, a), b_odd), walk.err)) {
        return false;
    }
    return true;
}

int step_ellipse_walk(EllipseWalk& walk) {
    std::int64_t e2 = 0;
    if (!mul_fits(2, walk.err, e2)) {
        return walk_failed;
    }
    int moved = 0;
    if (e2 >= walk.dx) {
        if (!add_fits(walk.dx, walk.step_y, walk.dx) || !add_fits(walk.err, walk.dx, walk.err)) {
            return walk_failed;
        }
        moved |= walk_moved_x;
    }
    if (e2 <= walk.dy) {
        if (!add_fits(walk.dy, walk.step_x, walk.dy) || !add_fits(walk.err, walk.dy, walk.err)) {
            return walk_failed;
        }
        moved |= walk_moved_y;
    }
    return moved == 0 ? walk_failed : moved;
}
