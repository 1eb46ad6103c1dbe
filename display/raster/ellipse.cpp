// The ellipse's fill rows and outline, and the thin-box rectangle.
#include "display/raster/ellipse.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/raster/ellipse_quadrant.h"
#include "display/raster/ellipse_walk.h"
#include "display/raster/line.h"
#include "display/raster/span.h"
#include "display/raster/wrap_int.h"

namespace {

constexpr std::uint32_t brush_white = 0x00FFFFFF;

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
    fill_rect(view, PixelRect{left + 1, top + 1, r, b}, brush_white);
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
        fill_rect(view, PixelRect{left, top, right, bottom}, brush_white);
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
            fill_rect(view, PixelRect{span.left, first, span.right, row_bottom}, brush_white);
        }
        const int mirror = b - i;
        if (mirror >= 0 && mirror < h / 2) {
            const int row_top = wrap_add(top, mirror);
            fill_rect(view, PixelRect{span.left, row_top, span.right, wrap_add(row_top, 1)},
                      brush_white);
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
    RasterPoint previous = outline_point(0);
    const RasterPoint first = previous;
    for (int k = 1; k < all; ++k) {
        const RasterPoint next = outline_point(k);
        raster_segment(view, previous, next, pixel);
        previous = next;
    }
    raster_segment(view, previous, first, pixel);
}
