// Stepping and clipping of one-pixel lines. The clipped entry and exit points come from the
// error term in closed form (64-bit products), so a line of any length costs what its visible
// part costs.
#include "display/raster/line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "display/raster/span.h"
#include "display/raster/wrap_int.h"

namespace rollvex {

namespace {

// The run [a, b) of a horizontal or vertical segment from a towards b, start included, end
// left out: going backwards it covers b + 1 ... a.
void order_run(int& a, int& b) {
    if (a > b) {
        const int far = wrap_add(a, 1);
        a = wrap_add(b, 1);
        b = far;
    }
}

// Coordinates this large are scaled down before stepping, which keeps every product of the
// error term inside 64 bits.
constexpr int crop_limit = 0x10000000; // 2^28
struct Point {
    int x;
    int y;
};
Point crop(Point p) {
    if (p.x >= crop_limit || p.x <= -crop_limit || p.y >= crop_limit || p.y <= -crop_limit) {
        p.x /= 8;
        p.y /= 8;
    }
    return p;
}

// Octant bits, numbered 1..8 clockwise from +x on screen (y downwards); bit n-1 is octant n.
constexpr unsigned octants_x_major = 0x99;    // 1, 4, 5, 8
constexpr unsigned octants_down_right = 0x33; // 1, 2, 5, 6: x and y move the same way
constexpr unsigned octants_y_down = 0x0f;     // 1, 2, 3, 4
constexpr unsigned octants_x_right = 0xc3;    // 1, 2, 7, 8
constexpr unsigned octants_biased = 0xb4;     // 3, 5, 6, 8

unsigned octant_bit(int dx, int dy) {
    int n;
    if (dy > 0) {
        n = dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
    } else {
        n = dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
    }
    return 1u << (n - 1);
}

enum : unsigned { out_left = 1, out_right = 2, out_top = 4, out_bottom = 8 };

unsigned outcode(Point p, const PixelRect& clip) {
    unsigned code = 0;
    if (p.x < clip.left) {
        code |= out_left;
    } else if (p.x >= clip.right) {
        code |= out_right;
    }
    if (p.y < clip.top) {
        code |= out_top;
    } else if (p.y >= clip.bottom) {
        code |= out_bottom;
    }
    return code;
}

struct Stepping {
    std::int64_t dx; // |x1 - x0|
    std::int64_t dy; // |y1 - y0|
    int bias;        // 0 or 1
    bool x_major;
    bool same_way; // x and y grow together
};

// How far the minor coordinate has moved after m steps along the major axis from the start
// (the pixel stepping would draw there), and the first major step count at which the minor
// coordinate has moved n: derived from error(m, n) = 2*minor - major + 2*m*minor - 2*n*major
// staying within (-2*major, 0] once the bias is added.
std::int64_t minor_after(const Stepping& s, std::int64_t m) {
    const std::int64_t major = s.x_major ? s.dx : s.dy;
    const std::int64_t minor = s.x_major ? s.dy : s.dx;
    return (m * 2 * minor + s.bias + major - 1) / (2 * major);
}
std::int64_t major_reaching(const Stepping& s, std::int64_t n) {
    const std::int64_t major = s.x_major ? s.dx : s.dy;
    const std::int64_t minor = s.x_major ? s.dy : s.dx;
    return (n * 2 * major - s.bias - major) / (2 * minor) + 1;
}
// The same two seen from the end point going backwards: the minor offset of the pixel m major
// steps before the end, and the fewest major steps back after which every pixel of the row (or
// column) n minor steps back has been passed.
std::int64_t minor_before_end(const Stepping& s, std::int64_t m) {
    const std::int64_t major = s.x_major ? s.dx : s.dy;
    const std::int64_t minor = s.x_major ? s.dy : s.dx;
    return (m * 2 * minor - s.bias + major) / (2 * major);
}
std::int64_t major_before_end(const Stepping& s, std::int64_t n) {
    const std::int64_t major = s.x_major ? s.dx : s.dy;
    const std::int64_t minor = s.x_major ? s.dy : s.dx;
    return (n * 2 * major + s.bias - major - 1) / (2 * minor) + 1;
}

// Moves a and b onto the first and last pixels of the stepped segment inside clip. Returns
// false when no pixel is inside.
bool clip_segment(Point start, Point end, const PixelRect& clip, const Stepping& s, Point& a,
                  Point& b) {
    a = start;
    b = end;
    unsigned code_a = outcode(start, clip);
    unsigned code_b = outcode(end, clip);
    // The x offset of the clipped point n rows from the start (or back from the end), and the
    // y offset m columns from it: the formulas above with x and y as major or minor axis.
    // An entry is the first pixel inside, an exit the last, whichever axis is major.
    auto x_offset_for_y = [&](std::int64_t n, bool from_end) {
        if (s.x_major) {
            return from_end ? major_before_end(s, n) : major_reaching(s, n);
        }
        return from_end ? minor_before_end(s, n) : minor_after(s, n);
    };
    auto y_offset_for_x = [&](std::int64_t m, bool from_end) {
        if (s.x_major) {
            return from_end ? minor_before_end(s, m) : minor_after(s, m);
        }
        return from_end ? major_before_end(s, m) : major_reaching(s, m);
    };
    const int ysign = s.same_way ? 1 : -1;
    while (true) {
        if ((code_a | code_b) == 0) {
            return true;
        }
        if ((code_a & code_b) != 0) {
            return false;
        }
        if (code_a != 0) {
            if (code_a & (out_left | out_right)) {
                const bool left = (code_a & out_left) != 0;
                const std::int64_t m = left ? std::int64_t{clip.left} - start.x
                                            : std::int64_t{start.x} - clip.right + 1;
                const std::int64_t n = y_offset_for_x(m, false) * ysign;
                a.x = left ? clip.left : clip.right - 1;
                a.y = static_cast<int>(left ? start.y + n : start.y - n);
            } else {
                const bool top = (code_a & out_top) != 0;
                const std::int64_t n = top ? std::int64_t{clip.top} - start.y
                                           : std::int64_t{start.y} - clip.bottom + 1;
                const std::int64_t m = x_offset_for_y(n, false) * ysign;
                a.y = top ? clip.top : clip.bottom - 1;
                a.x = static_cast<int>(top ? start.x + m : start.x - m);
            }
            code_a = outcode(a, clip);
        } else {
            if (code_b & (out_left | out_right)) {
                const bool left = (code_b & out_left) != 0;
                const std::int64_t m =
                    left ? std::int64_t{clip.left} - end.x : std::int64_t{end.x} - clip.right + 1;
                const std::int64_t n = y_offset_for_x(m, true) * ysign;
                b.x = left ? clip.left : clip.right - 1;
                b.y = static_cast<int>(left ? end.y + n : end.y - n);
            } else {
                const bool top = (code_b & out_top) != 0;
                const std::int64_t n =
                    top ? std::int64_t{clip.top} - end.y : std::int64_t{end.y} - clip.bottom + 1;
                const std::int64_t m = x_offset_for_y(n, true) * ysign;
                b.y = top ? clip.top : clip.bottom - 1;
                b.x = static_cast<int>(top ? end.x + m : end.x - m);
            }
            code_b = outcode(b, clip);
        }
    }
}

void stepped_line(PixelView view, Point p0, Point p1, std::uint32_t pixel) {
    const int dx = p1.x - p0.x; // both cropped below 2^28: no overflow
    const int dy = p1.y - p0.y;
    const unsigned oct = octant_bit(dx, dy);
    Stepping s;
    s.dx = std::abs(dx);
    s.dy = std::abs(dy);
    s.bias = (oct & octants_biased) != 0 ? 1 : 0;
    s.x_major = (oct & octants_x_major) != 0;
    s.same_way = (oct & octants_down_right) != 0;
    const int x_inc = (oct & octants_x_right) != 0 ? 1 : -1;
    const int y_inc = (oct & octants_y_down) != 0 ? 1 : -1;

    PixelRect clip{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x) + 1,
                   std::max(p0.y, p1.y) + 1};
    if (!clip_to_view(view, clip)) {
        return;
    }
    Point a;
    Point b;
    if (!clip_segment(p0, p1, clip, s, a, b)) {
        return;
    }
    // The error at the entry point, in 32 bits as the stepping keeps it: the true value lies
    // within (-2 * major, 2 * minor], so the wrapped products give it exactly.
    const std::uint32_t m = static_cast<std::uint32_t>(std::abs(a.x - p0.x));
    const std::uint32_t n = static_cast<std::uint32_t>(std::abs(a.y - p0.y));
    const std::uint32_t udx = static_cast<std::uint32_t>(s.dx);
    const std::uint32_t udy = static_cast<std::uint32_t>(s.dy);
    int err;
    int length;
    int add_step; // error change when the minor coordinate steps
    int add_flat; // and when it does not
    if (s.x_major) {
        err = static_cast<int>(2 * udy - udx + m * 2 * udy - n * 2 * udx);
        length = std::abs(b.x - a.x) + 1;
        add_step = static_cast<int>(2 * s.dy - 2 * s.dx);
        add_flat = static_cast<int>(2 * s.dy);
    } else {
        err = static_cast<int>(2 * udx - udy + n * 2 * udx - m * 2 * udy);
        length = std::abs(b.y - a.y) + 1;
        add_step = static_cast<int>(2 * s.dx - 2 * s.dy);
        add_flat = static_cast<int>(2 * s.dx);
    }
    if (b.x == p1.x && b.y == p1.y) {
        --length;
    }
    const std::ptrdiff_t stride = view.width;
    std::uint32_t* at = view.pixels + static_cast<std::ptrdiff_t>(a.y) * stride + a.x;
    const std::ptrdiff_t major_step = s.x_major ? x_inc : y_inc * stride;
    const std::ptrdiff_t minor_step = s.x_major ? y_inc * stride : x_inc;
    for (; length > 0; --length) {
        *at = pixel;
        if (err + s.bias > 0) {
            at += minor_step;
            err += add_step;
        } else {
            err += add_flat;
        }
        at += major_step;
    }
}

} // namespace

void raster_line(PixelView view, int x0, int y0, int x1, int y1, std::uint32_t pixel) {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
        return;
    }
    if (y0 == y1) {
        int left = x0;
        int right = x1;
        order_run(left, right);
        fill_rect(view, PixelRect{left, y0, right, wrap_add(y0, 1)}, pixel);
        return;
    }
    if (x0 == x1) {
        int top = y0;
        int bottom = y1;
        order_run(top, bottom);
        fill_rect(view, PixelRect{x0, top, wrap_add(x0, 1), bottom}, pixel);
        return;
    }
    stepped_line(view, crop(Point{x0, y0}), crop(Point{x1, y1}), pixel);
}

} // namespace rollvex
