// The ellipse's fill rows and outline, and the thin-box rectangle.
#include "display/raster/ellipse.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "display/raster/ellipse_quadrant.h"
#include "display/raster/ellipse_walk.h"
#include "display/raster/line.h"
#include "display/raster/span.h"
#include "display/raster/wrap_int.h"

namespace rollvex {

namespace {

// A box no more than this wide or high is drawn as a rectangle.
constexpr int thin_box = 2;

// The border of the box (columns left ... right - 1, rows top ... bottom - 1) as four lines,
// then the inside white.
void raster_frame(PixelView view, int left, int top, int right, int bottom, std::uint32_t pixel) {
    const int r = right - 1; // right > left: no overflow
    const int b = bottom - 1;
    raster_line(view, r, top, left, top, pixel);
    raster_line(view, left, top, left, b, pixel);
    raster_line(view, left, b, r, b, pixel);
    raster_line(view, r, b, r, top, pixel);
    fill_rect(view, PixelRect{left + 1, top + 1, r, b}, store_white);
}

// The white inside of the ellipse in [left, right) x [top, bottom) (a rounded-rectangle region
// with ellipse width w and height h, here the whole box), one span per row.
void fill_rounded(PixelView view, int left, int top, int right, int bottom, int w, int h) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    right = wrap_sub(right, 1);
    bottom = wrap_sub(bottom, 1);
    w = std::min(wrap_sub(right, left), wrap_abs(w));
    h = std::min(wrap_sub(bottom, top), wrap_abs(h));
    if (w < 2 || h < 2) {
        fill_rect(view, PixelRect{left, top, right, bottom}, store_white);
        return;
    }
    // The walk below visits rows h / 2 ... h - 1 of the lower half; row i < h / 2 takes the
    // span of row h - 1 - i. Each row's span is [left + x, right - x).
    const int b = h - 1;
    EllipseWalk walk;
    if (!start_ellipse_walk(w, h, walk)) {
        return;
    }

    const int lower_top = wrap_sub(bottom, h); // row 0 of the lower-half numbering
    auto fill_row = [&](int i, int x) {
        const PixelRect span{wrap_add(left, x), 0, wrap_sub(right, x), 0};
        if (i >= h / 2 && i <= b) {
            // The middle row's top is moved to top + h / 2, its bottom stays.
            const int row_top = wrap_add(lower_top, i);
            const int row_bottom = wrap_add(row_top, 1);
            const int first = i == h / 2 ? wrap_add(top, h / 2) : row_top;
            fill_rect(view, PixelRect{span.left, first, span.right, row_bottom}, store_white);
        }
        const int mirror = b - i;
        if (mirror >= 0 && mirror < h / 2) {
            const int row_top = wrap_add(top, mirror);
            fill_rect(view, PixelRect{span.left, row_top, span.right, wrap_add(row_top, 1)},
                      store_white);
        }
    };
    int x = 0;
    int y = h / 2;
    fill_row(y, 0);
    while (x <= w / 2) {
        const int moved = step_ellipse_walk(walk);
        if (moved == walk_failed) {
            return;
        }
        if (moved & walk_moved_x) {
            ++x;
        }
        if (moved & walk_moved_y) {
            ++y;
            if (y > b) {
                break; // past the last row: nothing more to fill
            }
            fill_row(y, x);
        }
    }
}

// The outline as four chains of walk points joined by four junction segments, for a walk of
// at least this many points. Within a chain every segment is a step to a neighbouring pixel
// and marks only its start, so the closed polyline marks every point once plus the junction
// segments: each chain is drawn as the part of it that lies in the store, found by bisection
// (its coordinates are monotone along the walk), in time proportional to what is visible.
constexpr int chains_from = 4;

// Placement of the four copies of the quarter walk q[i]: the upper right one at
// (x0 + q.x, y0 - q.y), the upper left one mirrored about mx (x = mx - that), the lower ones
// mirrored about my. The upper right and lower right copies hold the first first_count walk
// points (one fewer for an odd width: its last point is the upper left copy's); the upper
// left copy starts at upper_left_from (1 for an odd height: its first point is the lower
// left copy's).
struct Chains {
    int x0;
    int y0;
    int mx;
    int my;
    int first_count;
    int upper_left_from;
};

// The indices [from, to) of the walk where a monotone coordinate lies in [0, extent).
void visible_range(int& from, int& to, int extent, bool rising,
                   const std::function<std::int64_t(int)>& coordinate) {
    auto first = [&](int lo, int hi, auto past) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (past(coordinate(mid))) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    const int lo = from;
    const int hi = to;
    if (rising) {
        from = first(lo, hi, [](std::int64_t v) { return v >= 0; });
        to = first(from, hi, [&](std::int64_t v) { return v >= extent; });
    } else {
        from = first(lo, hi, [&](std::int64_t v) { return v < extent; });
        to = first(from, hi, [](std::int64_t v) { return v < 0; });
    }
}

void draw_outline_chains(PixelView view, const std::vector<RasterPoint>& q, const Chains& c,
                         std::uint32_t pixel) {
    const int count = static_cast<int>(q.size());
    // Each copy as x = ox + sx * q.x and y = oy + sy * q.y, exact in 64 bits (every point lies
    // in the box).
    struct Copy {
        std::int64_t ox;
        int sx;
        std::int64_t oy;
        int sy;
        int from;
        int to;
    };
    const std::int64_t left_ox = std::int64_t{c.mx} - c.x0;
    const std::int64_t low_oy = std::int64_t{c.my} - c.y0;
    const Copy copies[4] = {
        {c.x0, 1, c.y0, -1, 0, c.first_count},             // upper right
        {left_ox, -1, c.y0, -1, c.upper_left_from, count}, // upper left
        {c.x0, 1, low_oy, 1, 0, c.first_count},            // lower right
        {left_ox, -1, low_oy, 1, 0, count},                // lower left
    };
    auto point = [&](const Copy& k, int i) {
        const RasterPoint& p = q[static_cast<std::size_t>(i)];
        return RasterPoint{static_cast<int>(k.ox + k.sx * std::int64_t{p.x}),
                           static_cast<int>(k.oy + k.sy * std::int64_t{p.y})};
    };
    const std::size_t stride = static_cast<std::size_t>(view.width);
    for (const Copy& k : copies) {
        int from = k.from;
        int to = k.to;
        // Along the walk q.x falls and q.y rises.
        visible_range(from, to, view.width, k.sx < 0, [&](int i) {
            return k.ox + k.sx * std::int64_t{q[static_cast<std::size_t>(i)].x};
        });
        visible_range(from, to, view.height, k.sy > 0, [&](int i) {
            return k.oy + k.sy * std::int64_t{q[static_cast<std::size_t>(i)].y};
        });
        for (int i = from; i < to; ++i) {
            const RasterPoint p = point(k, i);
            view.pixels[static_cast<std::size_t>(p.y) * stride + static_cast<std::size_t>(p.x)] =
                pixel;
        }
    }
    // The junctions in the closed outline's order: upper right's last point to upper left's
    // (walked backwards), upper left's to lower left's first, lower left's last to lower
    // right's (backwards), lower right's first back to the start.
    raster_segment(view, point(copies[0], c.first_count - 1), point(copies[1], count - 1), pixel);
    raster_segment(view, point(copies[1], c.upper_left_from), point(copies[3], 0), pixel);
    raster_segment(view, point(copies[3], count - 1), point(copies[2], c.first_count - 1), pixel);
    raster_segment(view, point(copies[2], 0), point(copies[0], 0), pixel);
}

} // namespace

void raster_ellipse(PixelView view, int left, int top, int right, int bottom, std::uint32_t pixel) {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
        return;
    }
    const int asked_w = wrap_sub(right, left);
    const int asked_h = wrap_sub(bottom, top);
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (left == right || top == bottom) {
        return;
    }
    const int w = std::min(wrap_sub(right, left), wrap_abs(asked_w));
    const int h = std::min(wrap_sub(bottom, top), wrap_abs(asked_h));
    if (w <= thin_box || h <= thin_box) {
        raster_frame(view, left, top, right, bottom, pixel);
        return;
    }
    // The platform sizes its point buffer as 2 * (w + h) in 32 bits; a count that wraps
    // negative makes the allocation fail and nothing is drawn.
    std::size_t room = 0;
    if (!point_room(wrap_mul(wrap_add(w, h), 2), room) || !walk_within_bounds(w, h)) {
        return;
    }
    fill_rounded(view, left, top, wrap_add(right, 1), wrap_add(bottom, 1), w, h);

    std::vector<RasterPoint>& quarter = quadrant_scratch();
    ellipse_quadrant(w, h, room, quarter);
    const int count = static_cast<int>(quarter.size());
    if (count == 0) {
        return;
    }
    // The closed outline: the quarter walk placed in the upper right, mirrored left to right,
    // and that half mirrored top to bottom. Seen as one sequence: the mirrored copy of the
    // first n points follows them in reverse, the middle column (row) of an odd box once.
    const int right_edge = wrap_sub(right, w);
    const int top_edge = wrap_sub(wrap_add(top, h), 1);
    const int mirror_x = wrap_sub(wrap_add(left, right), 1);
    const int mirror_y = wrap_sub(wrap_add(top, bottom), 1);
    const bool odd_w = w % 2 != 0 && w == wrap_sub(right, left);
    const bool odd_h = h % 2 != 0 && h == wrap_sub(bottom, top);
    const int half = odd_w ? 2 * count - 1 : 2 * count; // points of the upper half
    const int all = odd_h ? 2 * half - 1 : 2 * half;
    auto quarter_point = [&](int i) {
        const RasterPoint& q = quarter[static_cast<std::size_t>(i)];
        return RasterPoint{wrap_add(right_edge, q.x), wrap_sub(top_edge, q.y)};
    };
    auto half_point = [&](int k) {
        if (k < half - count) {
            return quarter_point(k);
        }
        const RasterPoint p = quarter_point(half - 1 - k);
        return RasterPoint{wrap_sub(mirror_x, p.x), p.y};
    };
    auto outline_point = [&](int k) {
        if (k < all - half) {
            return half_point(k);
        }
        const RasterPoint p = half_point(all - 1 - k);
        return RasterPoint{p.x, wrap_sub(mirror_y, p.y)};
    };
    if (count >= chains_from && view.width < step_store_limit && view.height < step_store_limit) {
        draw_outline_chains(view, quarter,
                            Chains{right_edge, top_edge, mirror_x, mirror_y,
                                   odd_w ? count - 1 : count, odd_h ? 1 : 0},
                            pixel);
        return;
    }
    RasterPoint previous = outline_point(0);
    const RasterPoint first = previous;
    for (int k = 1; k < all; ++k) {
        const RasterPoint next = outline_point(k);
        raster_segment(view, previous, next, pixel);
        previous = next;
    }
    raster_segment(view, previous, first, pixel);
}

} // namespace rollvex
