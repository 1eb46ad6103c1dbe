// The recording drawing surface: each operation appended with its arguments, in call order.
#include "display/recording_surface.h"

#include <initializer_list>
#include <utility>

static void record(DrawingSurface& surface, DrawKind kind, std::initializer_list<int> args,
                   Colour colour) {
    DrawOp op;
    op.kind = kind;
    int i = 0;
    for (int a : args) {
        op.args[i++] = a;
    }
    op.colour = colour;
    surface.ops.push_back(std::move(op));
}

void clear_white(DrawingSurface& surface) {
    record(surface, DrawKind::clear, {}, 0xFFFFFF);
}

void draw_line(DrawingSurface& surface, int x0, int y0, int x1, int y1, Colour colour) {
    record(surface, DrawKind::line, {x0, y0, x1, y1}, colour);
}

void draw_ellipse(DrawingSurface& surface, int left, int top, int right, int bottom,
                  Colour colour) {
    record(surface, DrawKind::ellipse, {left, top, right, bottom}, colour);
}

void draw_arc(DrawingSurface& surface, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye) {
    record(surface, DrawKind::arc, {left, top, right, bottom, xs, ys, xe, ye}, colour_black);
}

void draw_text(DrawingSurface& surface, const char* text, int left, int top, int right,
               int bottom) {
    record(surface, DrawKind::text, {left, top, right, bottom}, colour_black);
    surface.ops.back().text = text;
}
