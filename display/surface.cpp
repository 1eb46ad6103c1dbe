// The drawing operations: each appended to the frame's list with its arguments, in call order.
#include "display/surface.h"

#include <initializer_list>

namespace rollvex {

static DrawOp& append(DrawingSurface& surface, DrawKind kind, std::initializer_list<int> args,
                      Colour colour) {
    DrawOp& op = surface.ops.emplace_back();
    op.kind = kind;
    int i = 0;
    for (int a : args) {
        op.args[i++] = a;
    }
    op.colour = colour;
    return op;
}

void clear_white(DrawingSurface& surface) {
    append(surface, DrawKind::clear, {}, colour_white);
}

void draw_line(DrawingSurface& surface, int x0, int y0, int x1, int y1, Colour colour) {
    append(surface, DrawKind::line, {x0, y0, x1, y1}, colour);
}

void draw_ellipse(DrawingSurface& surface, int left, int top, int right, int bottom,
                  Colour colour) {
    append(surface, DrawKind::ellipse, {left, top, right, bottom}, colour);
}

void draw_arc(DrawingSurface& surface, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye) {
    append(surface, DrawKind::arc, {left, top, right, bottom, xs, ys, xe, ye}, colour_black);
}

void draw_text(DrawingSurface& surface, const char* text, int left, int top, int right,
               int bottom) {
    append(surface, DrawKind::text, {left, top, right, bottom}, colour_black).text = text;
}

} // namespace rollvex
