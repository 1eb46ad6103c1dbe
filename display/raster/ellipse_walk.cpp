// The ellipse walk's terms, with every 64-bit sum and product checked.
#include "display/raster/ellipse_walk.h"

#include <cstdint>

#include "display/raster/wrap_int.h"

namespace rollvex {

namespace {

// The sum or product when it fits in 64 bits. The compilers' checked operations cost a flag
// test where a division by the other factor would cost tens of cycles, and every ellipse of the
// trail starts two walks.
bool add_fits(std::int64_t x, std::int64_t y, std::int64_t& sum) {
    return !__builtin_add_overflow(x, y, &sum);
}

bool mul_fits(std::int64_t x, std::int64_t y, std::int64_t& product) {
    return !__builtin_mul_overflow(x, y, &product);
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

} // namespace rollvex
