// The integer midpoint walk along a quarter of an ellipse that both the ellipse's fill rows
// and its outline points follow (the platform's walk, with its 64-bit error terms).
#pragma once

#include <cstdint>

namespace rollvex {

// For the ellipse in a width x height box, with a = width - 1 and b = height - 1: x steps
// change the error by 8*b^2 more each time, y steps by 8*a^2 more; the error starts at
// 4*b^2*(1 - a) + 4*a^2*(1 + b % 2) + a^2 * (b % 2), the last term a 32-bit product that
// wraps, as the platform computes it.
struct EllipseWalk {
    std::int64_t step_x = 0; // 8 * a^2
    std::int64_t step_y = 0; // 8 * b^2
    std::int64_t dx = 0;     // error change of the next x step
    std::int64_t dy = 0;     // error change of the next y step
    std::int64_t err = 0;
};

// What one step of the walk moved: bit 1 the x coordinate, bit 2 the y coordinate.
constexpr int walk_moved_x = 1;
constexpr int walk_moved_y = 2;
// Returned instead when a 64-bit term would overflow (sides beyond about 900,000 pixels), or
// when neither coordinate would move: the platform's walk then never completes, and the
// caller stops drawing.
constexpr int walk_failed = -1;

// Boxes whose sides add up to more than this many pixels are not drawn: the platform would
// spend 16 to 24 bytes of point buffer and several steps per pixel of them (gigabytes and
// seconds near the int limits), and this drawer keeps its time and memory bounded instead.
constexpr std::int64_t walk_max_sides = std::int64_t{1} << 23; // 8,388,608 pixels

// Whether the box's |width| + |height| is within walk_max_sides.
bool walk_within_bounds(int width, int height);

// Starts the walk; false when its terms overflow 64 bits.
bool start_ellipse_walk(int width, int height, EllipseWalk& walk);

// One step: from the doubled error, x moves when it is at least dx, y when it is at most dy.
int step_ellipse_walk(EllipseWalk& walk);

} // namespace rollvex
