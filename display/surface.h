// The picture of one frame as a list of drawing operations. The display code appends to it;
// each backend replays it (GDI in the Windows program, the rasterizer, the trace tool's
// listing). Coordinates are whole pixels, origin top-left, y downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rollvex {

// A 24-bit colour laid out 0x00BBGGRR (red in the low byte).
using Colour = std::uint32_t;

constexpr Colour colour_black = 0x000000;
constexpr Colour colour_white = 0xFFFFFF;

enum class DrawKind { clear, line, ellipse, arc, text };

// One operation with its arguments as the drawing interface receives them. args holds the
// integers in call order: four for a line, an ellipse or a text rectangle, eight for an arc,
// none for a clear.
struct DrawOp {
    DrawKind kind = DrawKind::clear;
    int args[8] = {};
    Colour colour = colour_black;
    std::string text;
};

// Whether two operations draw the same pixels: the same kind, arguments, colour and text.
inline bool same_op(const DrawOp& a, const DrawOp& b) {
    for (int i = 0; i < 8; ++i) {
        if (a.args[i] != b.args[i]) {
            return false;
        }
    }
    return a.kind == b.kind && a.colour == b.colour && a.text == b.text;
}

// What a frame is drawn into. Clearing the list keeps its storage, so a shell that reuses one
// allocates nothing per frame once its texts have grown to size.
struct DrawingSurface {
    std::vector<DrawOp> ops;
};

// Every pixel white.
void clear_white(DrawingSurface& surface);

// A one-pixel solid segment from (x0, y0) towards (x1, y1); the end pixel is not drawn.
void draw_line(DrawingSurface& surface, int x0, int y0, int x1, int y1, Colour colour);

// An ellipse in the bounding box, outlined one pixel wide in the colour and filled white.
void draw_ellipse(DrawingSurface& surface, int left, int top, int right, int bottom, Colour colour);

// A black arc of the ellipse in the box, counterclockwise on screen from the ray through
// (xs, ys) to the ray through (xe, ye).
void draw_arc(DrawingSurface& surface, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye);

// Black text on white, centred between left and right, starting at the top edge, clipped to
// the rectangle.
void draw_text(DrawingSurface& surface, const char* text, int left, int top, int right, int bottom);

// Whether two frames are the same operations in the same order: the same picture.
inline bool same_frame(const DrawingSurface& a, const DrawingSurface& b) {
    if (a.ops.size() != b.ops.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.ops.size(); ++i) {
        if (!same_op(a.ops[i], b.ops[i])) {
            return false;
        }
    }
    return true;
}

} // namespace rollvex
